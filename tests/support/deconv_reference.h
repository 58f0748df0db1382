// A plain, literal, single-threaded implementation of the deconvolution
// rules, written for checking the engine (tests) and for comparing its speed
// (benchmarks). It follows the rules word for word: the padded buffers of
// (H + 2R) x (W + 2R) Singles, the row pass on the image rows only with the
// outer rows copied, the column pass with the division by the square of the
// kernel's sum, and the update of every byte of the pixel block in ascending
// order with the error sum taken along the way. Nothing here is fast on
// purpose.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace deconv_ref {

struct Kernel {
  int R = 0;
  std::vector<float> g;  // g[i + R] for i = -R..R
  float e = 0;           // square of the kernel's sum
};

inline Kernel MakeKernel(float radius) {
  Kernel k;
  float sigma = static_cast<float>(radius * 0.8493218);
  k.R = static_cast<int>(std::floor(3.0 * sigma)) + 1;
  float K = static_cast<float>(1.0 / (sigma * 2.506628));
  float P = static_cast<float>(1.0 / (2.0 * sigma * sigma));
  k.g.resize(2 * k.R + 1);
  for (int i = -k.R; i <= k.R; ++i) {
    double ex = std::exp(-static_cast<double>(P) * i * i);
    k.g[i + k.R] = static_cast<float>(K * ex);
  }
  float T = 0;
  for (int i = -k.R; i <= k.R; ++i) T = T + k.g[i + k.R];
  k.e = T * T;
  return k;
}

// What a run showed to the outside: progress calls, pass reports, the
// relative errors and how it ended.
struct Trace {
  std::vector<std::pair<int, int>> progress;  // (row, row count)
  std::vector<std::pair<int, float>> reports; // (pass, E x 100 / E1)
  std::vector<float> err;                     // err(j) of every pass run
  int passes = 0;                             // passes whose update was applied
  bool stopped = false;                       // by the stop rule
  bool cancelled = false;
  float E1 = 0;
};

// The end of pass j, the same in both rules: E1 from the first pass (1 when
// that error is 0), err(j) = E / E1 x 100, the stop when the drop from the
// previous pass is below `stop`, else the pass's report. True: stopped.
inline bool EndOfPass(Trace& t, int j, float E, float& E1, std::vector<float>& err, float stop) {
  t.passes = j;
  if (j == 1) {
    E1 = E;
    if (E1 == 0) E1 = 1;
    t.E1 = E1;
  }
  err[j] = E / E1 * 100;
  t.err.push_back(err[j]);
  if (j >= 2) {
    float drop = err[j - 1] - err[j];
    if (drop < stop) {
      t.stopped = true;
      return true;
    }
  }
  t.reports.push_back({j, E * 100 / E1});
  return false;
}

// GaussBlur of a W x H image held as Singles read through at(x, y); result
// written through put(x, y, v). The two padded buffers are (H+2R) x (W+2R).
template <class At, class Put>
inline void BlurLiteral(int W, int H, const Kernel& k, bool clip, int rowCount, At at, Put put,
                        std::vector<float>& ext, std::vector<float>& h, Trace* trace) {
  const int R = k.R;
  const size_t PW = static_cast<size_t>(W) + 2 * R;
  const size_t PH = static_cast<size_t>(H) + 2 * R;
  if (W <= 0 || H <= 0) {
    for (int y = 0; y < H; ++y)
      if (trace) trace->progress.push_back({y, rowCount});
    return;
  }
  // Extension: every extra position takes the nearest image pixel.
  for (size_t yy = 0; yy < PH; ++yy) {
    int sy = static_cast<int>(yy) - R;
    if (sy < 0) sy = 0;
    if (sy > H - 1) sy = H - 1;
    for (size_t xx = 0; xx < PW; ++xx) {
      int sx = static_cast<int>(xx) - R;
      if (sx < 0) sx = 0;
      if (sx > W - 1) sx = W - 1;
      ext[yy * PW + xx] = at(sx, sy);
    }
  }
  // Row pass on the image rows.
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      float s = 0;
      for (int i = -R; i <= R; ++i) s = s + ext[(y + R) * PW + (x + R + i)] * k.g[i + R];
      h[(y + R) * PW + (x + R)] = s;
    }
  }
  for (int yy = 0; yy < R; ++yy)
    for (size_t xx = 0; xx < PW; ++xx) {
      h[yy * PW + xx] = h[R * PW + xx];
      h[(H + R + yy) * PW + xx] = h[(H + R - 1) * PW + xx];
    }
  // Column pass, row by row.
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      float v = 0;
      for (int i = -R; i <= R; ++i) v = v + h[(y + R + i) * PW + (x + R)] * k.g[i + R];
      v = v / k.e;
      if (clip) {
        if (v < 0) v = 0;
        if (v > 255) v = 255;
      }
      put(x, y, v);
    }
    if (trace) trace->progress.push_back({y, rowCount});
  }
}

// GaussBlur of an 8-bit block: b(y*S + x), b zero elsewhere.
inline std::vector<float> Blur8(const std::vector<uint8_t>& px, int W, int H, int S, const Kernel& k, bool clip = true) {
  std::vector<float> b(px.size(), 0.0f);
  const size_t n = (static_cast<size_t>(W) + 2 * k.R) * (static_cast<size_t>(H) + 2 * k.R);
  std::vector<float> ext(n, 0.0f), h(n, 0.0f);
  BlurLiteral(W, H, k, clip, H, [&](int x, int y) { return static_cast<float>(px[static_cast<size_t>(y) * S + x]); },
              [&](int x, int y, float v) { b[static_cast<size_t>(y) * S + x] = v; }, ext, h, nullptr);
  return b;
}

inline std::vector<float> Blur16(const std::vector<float>& d, int W, int H, const Kernel& k, bool clip = false) {
  std::vector<float> b(d.size(), 0.0f);
  const size_t n = (static_cast<size_t>(W) + 2 * k.R) * (static_cast<size_t>(H) + 2 * k.R);
  std::vector<float> ext(n, 0.0f), h(n, 0.0f);
  BlurLiteral(W, H, k, clip, H, [&](int x, int y) { return d[static_cast<size_t>(y) * W + x]; },
              [&](int x, int y, float v) { b[static_cast<size_t>(y) * W + x] = v; }, ext, h, nullptr);
  return b;
}

// Deconvolve on the 8-bit block (every byte, row padding included).
// mode -1 Standard, 0 Deep-Sky. cancel() is asked after every reported pass.
// maxPasses and stop are 75 and 0.02; tests change them to run long.
inline Trace Deconvolve8(std::vector<uint8_t>& px, int W, int H, int S, float radius, int mode,
                         const std::function<bool()>& cancel = {}, int maxPasses = 75, float stop = 0.02f) {
  Trace t;
  const size_t n = px.size();
  std::vector<uint8_t> O = px;
  std::vector<float> b(n, 0.0f), r(n, 0.0f);
  Kernel k = MakeKernel(radius);
  float E1 = 0;
  std::vector<float> err(maxPasses + 1, 0.0f);
  for (int j = 1; j <= maxPasses; ++j) {
    int rowCount = H == 0 ? 1 : H;
    // Two padded buffers, anew at every pass.
    const size_t pn = (static_cast<size_t>(W) + 2 * k.R) * (static_cast<size_t>(H) + 2 * k.R);
    std::vector<float> ext(pn, 0.0f), h(pn, 0.0f);
    BlurLiteral(W, H, k, true, rowCount,
                [&](int x, int y) { return static_cast<float>(px[static_cast<size_t>(y) * S + x]); },
                [&](int x, int y, float v) { b[static_cast<size_t>(y) * S + x] = v; }, ext, h, &t);
    float E = 0;
    for (size_t l = 0; l < n; ++l) {
      float v;
      if (mode == -1) {
        r[l] = static_cast<float>(O[l]) - b[l];
        E = E + r[l] * r[l];
        double w = std::sin(static_cast<double>(b[l]) * 1.57 / 255);
        v = static_cast<float>(r[l] * w + px[l]);
      } else {
        r[l] = static_cast<float>(O[l]) - b[l];
        if (r[l] < 0) r[l] = 0;
        E = E + r[l] * r[l];
        v = static_cast<float>(px[l]) + r[l];
      }
      if (v < 0) v = 0;
      if (v > 255) v = 255;
      px[l] = static_cast<uint8_t>(std::nearbyint(v));
    }
    if (EndOfPass(t, j, E, E1, err, stop)) return t;
    if (cancel && cancel()) {
      t.cancelled = true;
      return t;
    }
  }
  return t;
}

// Deconv16 on W x H Singles, rows in order.
inline Trace Deconv16(std::vector<float>& data, int W, int H, float radius, int mode, int maxPasses = 100,
                      float stop = 0.0015f) {
  Trace t;
  const size_t n = static_cast<size_t>(W) * static_cast<size_t>(H);
  std::vector<float> O = data;
  std::vector<float> b(n, 0.0f);
  Kernel k = MakeKernel(radius);
  const size_t pn = (static_cast<size_t>(W) + 2 * k.R) * (static_cast<size_t>(H) + 2 * k.R);
  std::vector<float> ext(pn, 0.0f), h(pn, 0.0f);  // once per run
  float E1 = 0;
  std::vector<float> err(maxPasses + 1, 0.0f);
  for (int j = 1; j <= maxPasses; ++j) {
    int rowCount = H == 0 ? 1 : H;
    BlurLiteral(W, H, k, false, rowCount, [&](int x, int y) { return data[static_cast<size_t>(y) * W + x]; },
                [&](int x, int y, float v) { b[static_cast<size_t>(y) * W + x] = v; }, ext, h, &t);
    float bmax = 0;
    for (size_t l = 0; l < n; ++l)
      if (b[l] > bmax) bmax = b[l];
    std::vector<float> r(n, 0.0f);  // anew at every pass
    float E = 0;
    for (size_t l = 0; l < n; ++l) {
      float v;
      if (mode == -1) {
        r[l] = O[l] - b[l];
        E = E + r[l] * r[l];
        double w = 0;
        if (bmax != 0) w = std::sin(static_cast<double>(b[l]) * 1.57 / bmax);
        v = static_cast<float>(r[l] * w + data[l]);
      } else {
        r[l] = O[l] - b[l];
        if (r[l] < 0) r[l] = 0;
        E = E + r[l] * r[l];
        v = data[l] + r[l];
      }
      if (v < 0) v = 0;
      if (v > 32767) v = 32767;
      data[l] = v;
    }
    if (EndOfPass(t, j, E, E1, err, stop)) return t;
  }
  return t;
}

}  // namespace deconv_ref
