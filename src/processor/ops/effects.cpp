#include "processor/ops/effects.h"

#include <algorithm>
#include <cstring>

#include "pixels/block_access.h"
#include "pixels/parallel.h"

// The flat loops below are written to vectorise; let GCC do so at -O2 too.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("tree-vectorize", "vect-cost-model=dynamic")
#endif

namespace vt {


namespace {

constexpr int64_t kChunk = int64_t{1} << 20;  // bytes per task of a flat pass

PixelBlock SameShape(const PixelBlock& src) {
  PixelBlock out;
  out.width = src.width;
  out.height = src.height;
  out.stride = src.stride;
  return out;
}

// (c x value) mod 255 for n bytes; c x value <= 128 x 255 fits 16 bits.
void RasterRange(const uint8_t* __restrict s, uint8_t* __restrict d, int64_t n, uint16_t c) {
  for (int64_t i = 0; i < n; ++i) {
    const uint16_t p = static_cast<uint16_t>(c * s[i]);
    d[i] = static_cast<uint8_t>(p % 255u);
  }
}

void NegativeRange(const uint8_t* __restrict s, uint8_t* __restrict d, int64_t n) {
  for (int64_t i = 0; i < n; ++i) d[i] = static_cast<uint8_t>(255u - s[i]);
}

// One stored row of the edge detector between the rows below (a) and above
// (c), columns 1..W-2. Every product and sum is a whole number far below
// 2^24, so these integer sums equal the single-precision ones bit for bit.
void EdgeRow(const uint8_t* __restrict a, const uint8_t* __restrict b, const uint8_t* __restrict c,
             uint8_t* __restrict q, int64_t W) {
  for (int64_t x = 1; x < W - 1; ++x) {
    const int16_t gx = static_cast<int16_t>((a[x + 1] - a[x - 1]) + 5 * (b[x + 1] - b[x - 1]) +
                                            (c[x + 1] - c[x - 1]));
    const int16_t gy = static_cast<int16_t>((c[x - 1] - a[x - 1]) + 5 * (c[x] - a[x]) +
                                            (c[x + 1] - a[x + 1]));
    int16_t v = static_cast<int16_t>(100 + gx + gy);
    v = v < 0 ? int16_t{0} : v;
    v = v > 255 ? int16_t{255} : v;
    q[x] = static_cast<uint8_t>(v);
  }
}

}  // namespace

int EffectiveRasterCycles(int cycles) {
  return (cycles >= 0 && cycles <= 128) ? cycles : kDefaultRasterCycles;
}

PixelBlock Raster(const PixelBlock& src, int cycles) {
  const uint16_t c = static_cast<uint16_t>(EffectiveRasterCycles(cycles));
  PixelBlock out = SameShape(src);
  out.bytes.resize(src.bytes.size());
  const uint8_t* s = src.bytes.data();
  uint8_t* d = out.bytes.data();
  const int64_t n = static_cast<int64_t>(src.bytes.size());
  ParallelFor((n + kChunk - 1) / kChunk, 1, [=](int64_t c0, int64_t c1) {
    const int64_t begin = c0 * kChunk;
    RasterRange(s + begin, d + begin, std::min(n, c1 * kChunk) - begin, c);
  });
  return out;
}

PixelBlock Negative(const PixelBlock& src) {
  PixelBlock out = SameShape(src);
  out.bytes.resize(src.bytes.size());
  const uint8_t* s = src.bytes.data();
  uint8_t* d = out.bytes.data();
  const int64_t n = static_cast<int64_t>(src.bytes.size());
  ParallelFor((n + kChunk - 1) / kChunk, 1, [=](int64_t c0, int64_t c1) {
    const int64_t begin = c0 * kChunk;
    NegativeRange(s + begin, d + begin, std::min(n, c1 * kChunk) - begin);
  });
  return out;
}

PixelBlock Edge(const PixelBlock& src) {
  PixelBlock out = SameShape(src);
  const size_t size = src.bytes.size();
  const bool inner = Walkable(src) && src.width >= 3 && src.height >= 3;
  if (!inner) {
    out.bytes.assign(size, 100);
    return out;
  }
  const int64_t W = src.width;
  const int64_t H = src.height;
  const int64_t S = src.stride;
  std::vector<uint8_t> scratch;
  const uint8_t* p = FullRows(src, scratch);
  // Build over at least the H x S rows, then keep the block's own length.
  const size_t rows = static_cast<size_t>(H) * static_cast<size_t>(S);
  out.bytes.resize(std::max(size, rows));
  uint8_t* o = out.bytes.data();
  // The bottom and top rows and everything after the last row stay 100.
  std::memset(o, 100, static_cast<size_t>(S));
  std::memset(o + (H - 1) * S, 100, out.bytes.size() - static_cast<size_t>((H - 1) * S));
  ParallelFor(H - 2, RowsFor(S), [&](int64_t r0, int64_t r1) {
    for (int64_t y = r0 + 1; y < r1 + 1; ++y) {
      const uint8_t* a = p + (y - 1) * S;  // stored row below
      const uint8_t* b = p + y * S;
      const uint8_t* c = p + (y + 1) * S;  // stored row above
      uint8_t* q = o + y * S;
      q[0] = 100;
      EdgeRow(a, b, c, q, W);
      std::memset(q + W - 1, 100, static_cast<size_t>(S - (W - 1)));
    }
  });
  out.bytes.resize(size);
  return out;
}

}  // namespace vt
