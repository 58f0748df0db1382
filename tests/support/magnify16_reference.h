// The full-depth enlargement written straight from its rules, value by
// value, for the operation's tests and the 16-bit save through the window:
// rows of the data (row 0 at the top), source value (x, y) at (m x, m y),
// the horizontal pass on the source rows, the vertical pass in the columns
// up to the last source column, the edge fill (columns, then rows), and
// every value below 0 raised to 0.
#pragma once
#include "pixels/single_array.h"

namespace vt::test {

inline SingleArray2D RefMagnify16(const SingleArray2D& d, int m, int mode) {
  if (m < 1) m = 1;
  const Long W = d.width, H = d.height, Wd = W * m, Hd = H * m;
  SingleArray2D e;
  e.Resize(Wd, Hd);
  if (W == 0 || H == 0) return e;
  if (mode == 0) {
    for (Long y = 0; y < H; ++y)
      for (Long x = 0; x < W; ++x)
        for (int c = 0; c < m; ++c)
          for (int b = 0; b < m; ++b) e(m * x + b, m * y + c) = d(x, y);
    return e;
  }
  if (mode != 1) return e;
  const Single fm = static_cast<Single>(m);
  for (Long y = 0; y < H; ++y)
    for (Long x = 0; x < W; ++x) e(m * x, m * y) = d(x, y);
  for (Long Y = 0; Y < Hd; Y += m)
    for (Long X = 0; X + m < Wd; X += m) {
      const Single dv = e(X + m, Y) - e(X, Y);
      for (int b = 1; b < m; ++b) e(X + b, Y) = e(X, Y) + dv * static_cast<Single>(b) / fm;
    }
  for (Long c = 0; c <= Wd - m; ++c)
    for (Long Y = 0; Y + m < Hd; Y += m) {
      const Single dv = e(c, Y + m) - e(c, Y);
      for (int b = 1; b < m; ++b) e(c, Y + b) = e(c, Y) + dv * static_cast<Single>(b) / fm;
    }
  for (Long y = 0; y < Hd; ++y)
    for (Long c = Wd - m + 1; c < Wd; ++c) e(c, y) = e(Wd - m, y);
  for (Long r = Hd - m + 1; r < Hd; ++r)
    for (Long c = 0; c < Wd; ++c) e(c, r) = e(c, Hd - m);
  for (Single& v : e.values)
    if (v < 0.0f) v = 0.0f;
  return e;
}

}  // namespace vt::test
