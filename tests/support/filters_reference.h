// Plain, literal, single-threaded forms of the eight-bit filters, written
// for checking the fast ones (tests) and for comparing their speed
// (benchmarks). They follow the rules word for word: LumData as a
// single-precision copy of the block, the selection sort with its integer
// exchange, two padded buffers of (W + 2h) x (H + 2h) Singles with edge
// replication, the row pass then the column pass, every sum in single
// precision in the order given, Int as floor, results clipped and rounded
// half to even. Nothing here is fast on purpose.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace filters_ref {

// The window's progress bar as a filter leaves it, row by row: (k, D).
using Trace = std::vector<std::pair<long, long>>;

struct Block {
  int W = 0, H = 0, S = 0;
  std::vector<uint8_t> px;  // PixelBytes, PixelDataSize bytes (H x S at least)
};

inline uint8_t StoreByte(float v) {
  if (v < 0) v = 0;
  if (v > 255) v = 255;
  return static_cast<uint8_t>(std::nearbyint(v));
}

inline std::vector<float> LumData(const Block& b) {
  std::vector<float> l(b.px.size());
  for (size_t i = 0; i < b.px.size(); ++i) l[i] = static_cast<float>(b.px[i]);
  return l;
}

// --- EqVect ------------------------------------------------------------------
// Counts held as whole numbers (doubles hold them exactly).
inline void EqVect(Block& b, Trace& t) {
  std::vector<double> count(256, 0.0);
  for (int y = 0; y <= b.H - 1; ++y) {
    for (int x = 0; x <= b.W - 1; ++x) count[b.px[static_cast<size_t>(b.S) * y + x]] += 1;
    t.push_back({y, b.H - 1});
  }
  float N = static_cast<float>(b.W) * static_cast<float>(b.H);
  if (N == 0) N = 1;
  std::vector<float> c(256);
  float sum = 0;
  for (int v = 0; v < 256; ++v) {
    sum = sum + static_cast<float>(count[v]);
    c[v] = sum / N;
  }
  for (size_t i = 0; i < b.px.size(); ++i) {
    float v = 255.0f * c[b.px[i]];
    if (v > 255) v = 255;
    b.px[i] = static_cast<uint8_t>(std::nearbyint(v));
  }
}

// --- SortMedian and Median8 ----------------------------------------------------
inline float SortMedian(std::vector<float>& a) {
  const int n = static_cast<int>(a.size()) - 1;
  for (int i = 0; i <= n - 1; ++i) {
    int m = i;
    for (int j = i + 1; j <= n; ++j)
      if (a[j] < a[m]) m = j;
    int32_t t = static_cast<int32_t>(std::nearbyint(a[m]));
    a[m] = a[i];
    a[i] = static_cast<float>(t);
  }
  return a[n / 2];
}

// Stops after the row at which cancelAfterRow (a row y) is reached, as a
// cancel request read there would.
inline void Median8(Block& b, int r, Trace& t, int cancelAfterRow = -1) {
  const std::vector<float> lum = LumData(b);
  std::vector<float> win((2 * r + 1) * (2 * r + 1));
  for (int y = r; y <= b.H - r - 1; ++y) {
    for (int x = r; x <= b.W - r - 1; ++x) {
      int i = 0;
      for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) win[i++] = lum[static_cast<size_t>(b.S) * (y + dy) + x + dx];
      float med = SortMedian(win);
      b.px[static_cast<size_t>(b.S) * y + x] = StoreByte(med);
    }
    t.push_back({y - r, b.H - 2 * r - 1});
    if (y == cancelAfterRow) return;
  }
}

// --- the separable blur of Average8 and GaussBlur --------------------------------
struct Weights {
  int h = 0;
  std::vector<float> w;  // w[i + h]
};

inline Weights BoxWeights(int r) {
  Weights k;
  k.h = r;
  k.w.assign(2 * r + 1, 1.0f);
  return k;
}

// sigma = 0.8493218 r; h = Int(3 sigma) + 1; w(i) = exp(-i^2 a) b with
// a = 1 / (2 sigma^2) and b = 1 / (2.506628 sigma) in single precision, the
// exponential in double; constants in double, named results stored single.
inline Weights GaussWeights(int r) {
  Weights k;
  const float sigma = static_cast<float>(0.8493218 * r);
  k.h = static_cast<int>(std::floor(3.0 * sigma)) + 1;
  const float a = static_cast<float>(1.0 / (2.0 * sigma * sigma));
  const float bb = static_cast<float>(1.0 / (2.506628 * sigma));
  k.w.resize(2 * k.h + 1);
  for (int i = -k.h; i <= k.h; ++i)
    k.w[i + k.h] = static_cast<float>(std::exp(-static_cast<double>(i * i) * a) * bb);
  return k;
}

// The row pass then the column pass over two padded buffers of
// (W + 2h) x (H + 2h) Singles with edge replication, from in[y * W + x].
// The column pass's sums are left undivided, because the eight-bit and the
// full-depth forms store the quotient differently.
struct BlurSums {
  float div = 0;         // the square of the weights' sum
  std::vector<float> s;  // s[y * W + x]
};

inline BlurSums BlurPasses(const std::vector<float>& in, int W, int H, const Weights& k) {
  const int h = k.h;
  float sum = 0;
  for (int i = -h; i <= h; ++i) sum = sum + k.w[i + h];
  BlurSums out;
  out.div = sum * sum;
  out.s.assign(static_cast<size_t>(W) * H, 0.0f);
  const int PW = W + 2 * h, PH = H + 2 * h;
  std::vector<float> P(static_cast<size_t>(PW) * PH, 0.0f), Q(static_cast<size_t>(PW) * PH, 0.0f);
  auto p = [&](int col, int row) -> float& { return P[static_cast<size_t>(row) * PW + col]; };
  auto q = [&](int col, int row) -> float& { return Q[static_cast<size_t>(row) * PW + col]; };
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) p(x + h, y + h) = in[static_cast<size_t>(y) * W + x];
  for (int j = 0; j < h; ++j)
    for (int x = 0; x < W; ++x) {
      p(x + h, j) = p(x + h, h);
      p(x + h, H + h + j) = p(x + h, H + h - 1);
    }
  for (int row = 0; row < PH; ++row)
    for (int i = 0; i < h; ++i) {
      p(i, row) = p(h, row);
      p(W + h + i, row) = p(W + h - 1, row);
    }
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      float s = 0;
      for (int m = -h; m <= h; ++m) s = s + p(x + h + m, y + h) * k.w[m + h];
      q(x + h, y + h) = s;
    }
  for (int j = 0; j < h; ++j)
    for (int col = 0; col < PW; ++col) {
      q(col, j) = q(col, h);
      q(col, H + h + j) = q(col, H + h - 1);
    }
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      float s = 0;
      for (int m = -h; m <= h; ++m) s = s + q(x + h, y + h + m) * k.w[m + h];
      out.s[static_cast<size_t>(y) * W + x] = s;
    }
  return out;
}

inline void Blur(Block& b, const Weights& k, Trace& t) {
  const int W = b.W, H = b.H, S = b.S;
  std::vector<float> in(static_cast<size_t>(W) * H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) in[static_cast<size_t>(y) * W + x] = b.px[static_cast<size_t>(S) * y + x];
  const BlurSums r = BlurPasses(in, W, H, k);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) b.px[static_cast<size_t>(S) * y + x] = StoreByte(r.s[static_cast<size_t>(y) * W + x] / r.div);
    t.push_back({y, H});
  }
}

inline void Average8(Block& b, int r, Trace& t) { Blur(b, BoxWeights(r), t); }
inline void GaussBlur(Block& b, int r, Trace& t) { Blur(b, GaussWeights(r), t); }

// --- Filter (sharpen) -------------------------------------------------------------
struct Sharp {
  int e = 0;
  float div = 0;
  std::vector<int32_t> k;  // k[(dy + e) * (2e + 1) + dx + e]
};

inline Sharp SharpFor(int r) {
  Sharp s;
  if (r == 1) {
    s.e = 1;
    s.div = 3;
    s.k = {-1, 0, -1, 0, 7, 0, -1, 0, -1};
  } else if (r == 2) {
    s.e = 1;
    s.div = 3;
    s.k = {-1, -1, -1, -1, 11, -1, -1, -1, -1};
  } else {
    s.e = 2;
    s.div = 6;
    s.k.assign(25, -1);
    s.k[12] = 30;
  }
  return s;
}

inline void Filter(Block& b, int r, Trace& t) {
  const std::vector<float> lum = LumData(b);
  const Sharp K = SharpFor(r);
  const int e = K.e, side = 2 * e + 1;
  for (int y = e; y <= b.H - e - 1; ++y) {
    for (int x = e; x <= b.W - e - 1; ++x) {
      float s = 0;
      for (int dy = -e; dy <= e; ++dy)
        for (int dx = -e; dx <= e; ++dx)
          s = s + lum[static_cast<size_t>(b.S) * (y + dy) + x + dx] * static_cast<float>(K.k[(dy + e) * side + dx + e]);
      b.px[static_cast<size_t>(b.S) * y + x] = StoreByte(s / K.div);
    }
    t.push_back({y - e, b.H - 2 * e});
  }
}

// --- Unsharp Mask: Average8, then Merge -----------------------------------------------
inline void UnsharpMask(Block& b, int r, Trace& t) {
  const std::vector<float> lum = LumData(b);
  Average8(b, r, t);
  const int e = r;
  for (int y = e; y <= b.H - e - 1; ++y)
    for (int x = e; x <= b.W - e - 1; ++x) {
      const size_t i = static_cast<size_t>(b.S) * y + x;
      b.px[i] = StoreByte(3 * lum[i] - 2 * static_cast<float>(b.px[i]));
    }
}

// --- Sav_Gol -----------------------------------------------------------------------------
inline void SavGol(Block& b, Trace& t) {
  const std::vector<float> lum = LumData(b);
  const int32_t coef[5] = {-3, 12, 17, 12, -3};
  for (int y = 0; y <= b.H - 1; ++y) {
    for (int x = 2; x <= b.W - 3; ++x) {
      float s = 0;
      for (int k = -2; k <= 2; ++k) s = s + lum[static_cast<size_t>(b.S) * y + x + k] * static_cast<float>(coef[k + 2]);
      b.px[static_cast<size_t>(b.S) * y + x] = StoreByte(s / 35.0f);
    }
    t.push_back({y, b.H - 1});
  }
}

// The filter of a FilterMode, as Apply calls it.
inline void Run(int mode, int r, Block& b, Trace& t) {
  switch (mode) {
    case 0: EqVect(b, t); break;
    case 1: Median8(b, r, t); break;
    case 2: Average8(b, r, t); break;
    case 3: GaussBlur(b, r, t); break;
    case 4: Filter(b, r, t); break;
    case 5: UnsharpMask(b, r, t); break;
    case 6: SavGol(b, t); break;
    default: break;
  }
}

}  // namespace filters_ref
