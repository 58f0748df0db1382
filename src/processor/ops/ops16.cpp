#include "processor/ops/ops16.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "pixels/fresh_buffer.h"
#include "pixels/parallel.h"
#include "processor/ops/magnify.h"
#include "processor/ops/magnify_kernel.h"

// The flat loops below are written to vectorise; let GCC do so at -O2 too.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("tree-vectorize", "vect-cost-model=dynamic")
#endif

namespace vt {


namespace {

// A result array each value of which its operation writes: fresh, not
// zero-filled first.
SingleArray2D Sized(Long w, Long h) {
  SingleArray2D a;
  a.ResizeForOverwrite(std::max<Long>(w, 0), std::max<Long>(h, 0));
  return a;
}

// The array's own dimensions, or 0 x 0 when they do not match its values.
bool Consistent(const SingleArray2D& d) {
  return d.width >= 0 && d.height >= 0 &&
         d.values.size() == static_cast<size_t>(d.width) * static_cast<size_t>(d.height);
}

template <class Body>
void ForRows(const SingleArray2D& d, Body&& body) {
  ParallelFor(d.height, RowsFor(int64_t{d.width} * 4), [&](int64_t y0, int64_t y1) {
    for (int64_t y = y0; y < y1; ++y) body(static_cast<Long>(y));
  });
}

}  // namespace

SingleArray2D Negative16(const SingleArray2D& data) {
  if (!Consistent(data)) return {};
  SingleArray2D out = Sized(data.width, data.height);
  ForRows(data, [&](Long y) {
    const Single* s = data.Row(y);
    Single* d = out.Row(y);
    for (Long x = 0; x < data.width; ++x) d[x] = 32767.0f - s[x];
  });
  return out;
}

void Negative16InPlace(SingleArray2D& data) {
  if (!Consistent(data)) return;
  ForRows(data, [&](Long y) {
    Single* d = data.Row(y);
    for (Long x = 0; x < data.width; ++x) d[x] = 32767.0f - d[x];
  });
}

void FlipVert16InPlace(SingleArray2D& data) {
  // Left and right change places.
  if (!Consistent(data)) return;
  ForRows(data, [&](Long y) {
    Single* d = data.Row(y);
    std::reverse(d, d + data.width);
  });
}

void FlipHor16InPlace(SingleArray2D& data) {
  // Top and bottom change places.
  if (!Consistent(data)) return;
  const int64_t H = data.height;
  ParallelFor(H / 2, RowsFor(int64_t{data.width} * 8), [&](int64_t y0, int64_t y1) {
    for (int64_t y = y0; y < y1; ++y)
      std::swap_ranges(data.Row(static_cast<Long>(y)), data.Row(static_cast<Long>(y)) + data.width,
                       data.Row(static_cast<Long>(H - 1 - y)));
  });
}

void Rotate180_16InPlace(SingleArray2D& data) {
  if (!Consistent(data)) return;
  // Rows are contiguous and exactly W long: a half turn reverses the whole
  // array. Swap row y with row H-1-y reversed, in parallel over row pairs.
  const int64_t H = data.height, W = data.width;
  ParallelFor((H + 1) / 2, RowsFor(W * 8), [&](int64_t y0, int64_t y1) {
    for (int64_t y = y0; y < y1; ++y) {
      Single* a = data.Row(static_cast<Long>(y));
      Single* b = data.Row(static_cast<Long>(H - 1 - y));
      if (a == b) {
        std::reverse(a, a + W);
        continue;
      }
      for (int64_t x = 0; x < W; ++x) std::swap(a[x], b[W - 1 - x]);
    }
  });
}

SingleArray2D Rotate90_16(const SingleArray2D& data) {
  if (!Consistent(data)) return {};
  const int64_t W = data.width;
  const int64_t H = data.height;
  SingleArray2D out = Sized(data.height, data.width);
  // new(y, W - 1 - x) = old(x, y): new row r = W - 1 - x, column y.
  constexpr int64_t kTile = 32;
  const int64_t tiles = (W + kTile - 1) / kTile;
  const Single* s = data.values.data();
  Single* o = out.values.data();
  ParallelFor(tiles, 1, [&](int64_t t0, int64_t t1) {
    for (int64_t xb = t0 * kTile; xb < std::min(W, t1 * kTile); xb += kTile) {
      const int64_t xe = std::min(W, xb + kTile);
      for (int64_t yb = 0; yb < H; yb += kTile) {
        const int64_t ye = std::min(H, yb + kTile);
        for (int64_t x = xb; x < xe; ++x) {
          Single* row = o + (W - 1 - x) * H;
          for (int64_t y = yb; y < ye; ++y) row[y] = s[y * W + x];
        }
      }
    }
  });
  return out;
}

SingleArray2D Rotate180_16(const SingleArray2D& data) {
  if (!Consistent(data)) return {};
  SingleArray2D out = Sized(data.width, data.height);
  const Long W = data.width;
  const Long H = data.height;
  ForRows(data, [&](Long y) {
    const Single* s = data.Row(y);
    Single* d = out.Row(H - 1 - y);
    for (Long x = 0; x < W; ++x) d[W - 1 - x] = s[x];
  });
  return out;
}

SingleArray2D FlipVert16(const SingleArray2D& data) {
  if (!Consistent(data)) return {};
  SingleArray2D out = Sized(data.width, data.height);
  const Long W = data.width;
  ForRows(data, [&](Long y) {
    const Single* s = data.Row(y);
    Single* d = out.Row(y);
    for (Long x = 0; x < W; ++x) d[W - 1 - x] = s[x];
  });
  return out;
}

SingleArray2D FlipHor16(const SingleArray2D& data) {
  if (!Consistent(data)) return {};
  SingleArray2D out = Sized(data.width, data.height);
  const Long H = data.height;
  ForRows(data, [&](Long y) {
    std::memcpy(out.Row(H - 1 - y), data.Row(y), sizeof(Single) * static_cast<size_t>(data.width));
  });
  return out;
}

SingleArray2D Magnify16(const SingleArray2D& data, int m, int mode) {
  if (m < 1) m = 1;
  if (!Consistent(data)) return {};
  const int64_t W = data.width;
  const int64_t H = data.height;
  const int64_t Wd = W * m;
  const int64_t Hd = H * m;
  if (Wd > INT32_MAX || Hd > INT32_MAX) return {};
  SingleArray2D out = Sized(static_cast<Long>(Wd), static_cast<Long>(Hd));
  if (W == 0 || H == 0 || (mode != kMagReplicate && mode != kMagInterpolate)) {
    out.values.assign(out.values.size(), 0.0f);  // no mode: a black enlargement
    return out;
  }
  const Single* s = data.values.data();
  Single* o = out.values.data();
  // Rows in the data's own order, row 0 at the top: a source value keeps the
  // top-left corner of its m x m square, and the rows after the last source
  // row are the bottom rows of the picture (the 8-bit block, stored bottom
  // row first, has them at the top).
  auto srcRow = [s, W](int64_t k) { return s + k * W; };
  auto outRow = [o, Wd](int64_t y) { return o + y * Wd; };
  ops_detail::DispatchFactor(m, [&](auto M) {
    if (mode == kMagReplicate) {
      ops_detail::Replicate<M.value, Single>(W, H, m, srcRow, outRow);
    } else {
      ops_detail::Interpolate<M.value, Single>(W, H, m, srcRow, outRow,
                                               ops_detail::StoreNonNegative);
    }
  });
  return out;
}

}  // namespace vt
