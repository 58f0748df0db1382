// Plain, literal, single-threaded forms of the filters' re-application to
// full-depth data at a 16-bit save, written for checking the fast ones and
// for comparing their speed. Word for word: the normalised copy, the
// selection sort with its integer exchange, the padded buffers with edge
// replication, every product and addition in single precision in the order
// given, the sharpen's clip above DataMax first and then below 0. Nothing
// here is fast on purpose.
#pragma once
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "support/filters_reference.h"

namespace filters16_ref {

struct Data {
  int W = 0, H = 0;
  std::vector<float> v;  // v[y * W + x], y the FITS row
  float& at(int x, int y) { return v[static_cast<size_t>(y) * W + x]; }
  float at(int x, int y) const { return v[static_cast<size_t>(y) * W + x]; }
};

using Trace = filters_ref::Trace;

inline void EqMat(Data& d, Trace& t) {
  std::vector<double> count(32768, 0.0);  // whole-number counts
  for (int y = 0; y <= d.H - 1; ++y)
    for (int x = 0; x <= d.W - 1; ++x) count[static_cast<int32_t>(std::nearbyint(d.at(x, y)))] += 1;
  const float N = static_cast<float>(d.W) * static_cast<float>(d.H);
  std::vector<float> c(32768);
  float sum = 0;
  for (int v = 0; v < 32768; ++v) {
    sum = sum + static_cast<float>(count[v]);
    c[v] = sum / N;
  }
  for (int y = 0; y <= d.H - 1; ++y) {
    for (int x = 0; x <= d.W - 1; ++x) d.at(x, y) = 32767.0f * c[static_cast<int32_t>(std::nearbyint(d.at(x, y)))];
    t.push_back({y, d.H - 1});
  }
}

inline void Median(const Data& copy, int r, Data& d, Trace& t) {
  std::vector<float> win((2 * r + 1) * (2 * r + 1));
  for (int y = r; y <= d.H - 1 - r; ++y) {
    for (int x = r; x <= d.W - 1 - r; ++x) {
      int i = 0;
      for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) win[i++] = copy.at(x + dx, y + dy);
      d.at(x, y) = filters_ref::SortMedian(win);
    }
    t.push_back({y, d.H - 1});
  }
}

inline void Blur(Data& d, const filters_ref::Weights& k, Trace& t) {
  const filters_ref::BlurSums r = filters_ref::BlurPasses(d.v, d.W, d.H, k);
  for (int y = 0; y < d.H; ++y) {
    for (int x = 0; x < d.W; ++x) d.at(x, y) = r.s[static_cast<size_t>(y) * d.W + x] / r.div;
    t.push_back({y, d.H});
  }
}

inline void Sharpen(const Data& copy, int r, float dataMax, Data& d, Trace& t) {
  const filters_ref::Sharp K = filters_ref::SharpFor(r);
  const int e = K.e, side = 2 * e + 1;
  for (int y = e; y <= d.H - 1 - e; ++y) {
    for (int x = e; x <= d.W - 1 - e; ++x) {
      float s = 0;
      for (int dy = -e; dy <= e; ++dy)
        for (int dx = -e; dx <= e; ++dx)
          s = s + copy.at(x + dx, y + dy) * static_cast<float>(K.k[(dy + e) * side + dx + e]);
      float v = s / K.div;
      if (v > dataMax) v = dataMax;
      if (v < 0) v = 0;
      d.at(x, y) = v;
    }
    t.push_back({y, d.H - 1 - e});
  }
}

inline void Unsharp(const Data& copy, int r, Data& d, Trace& t) {
  Blur(d, filters_ref::GaussWeights(r), t);
  for (int y = 0; y < d.H; ++y)
    for (int x = 0; x < d.W; ++x) {
      float v = 3 * copy.at(x, y) - 2 * d.at(x, y);
      if (v > 32767) v = 32767;
      if (v < 0) v = 0;
      d.at(x, y) = v;
    }
}

inline void Grain(const Data& copy, Data& d, Trace& t) {
  const int32_t coef[5] = {-3, 12, 17, 12, -3};
  for (int y = 0; y <= d.H - 1; ++y) {
    for (int x = 2; x <= d.W - 3; ++x) {
      float s = 0;
      for (int k = -2; k <= 2; ++k) s = s + copy.at(x + k, y) * static_cast<float>(coef[k + 2]);
      float v = s / 35.0f;
      if (v > 32767) v = 32767;
      if (v < 0) v = 0;
      d.at(x, y) = v;
    }
    t.push_back({y, d.H - 1});
  }
}

// Step 4 of the save: the filter of a FilterMode on the normalised data.
inline void Run(int mode, int r, float dataMax, Data& d, Trace& t) {
  const Data copy = d;
  switch (mode) {
    case 0: EqMat(d, t); break;
    case 1: Median(copy, r, d, t); break;
    case 2: Blur(d, filters_ref::BoxWeights(r), t); break;
    case 3: Blur(d, filters_ref::GaussWeights(r), t); break;
    case 4: Sharpen(copy, r, dataMax, d, t); break;
    case 5: Unsharp(copy, r, d, t); break;
    case 6: Grain(copy, d, t); break;
    default: break;
  }
}

}  // namespace filters16_ref
