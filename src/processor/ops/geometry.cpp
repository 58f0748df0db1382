#include "processor/ops/geometry.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "pixels/block_access.h"
#include "pixels/parallel.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vt {


namespace {

// d[W - 1 - x] = s[x] for x = 0..W-1.
void ReverseRow(const uint8_t* s, uint8_t* d, int64_t W) {
  int64_t x = 0;
#if defined(__SSE2__)
  for (; x + 16 <= W; x += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
    v = _mm_shuffle_epi32(v, _MM_SHUFFLE(0, 1, 2, 3));
    v = _mm_shufflelo_epi16(v, _MM_SHUFFLE(2, 3, 0, 1));
    v = _mm_shufflehi_epi16(v, _MM_SHUFFLE(2, 3, 0, 1));
    v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + W - x - 16), v);
  }
#endif
  for (; x < W; ++x) d[W - 1 - x] = s[x];
}

// Moves every row y of the source to row target(y) of a zero-filled result
// of the source's byte count, reversed or not. The result is built over at
// least H x S bytes even when the source block is shorter, then cut back.
template <class TargetRow>
PixelBlock MoveRows(const PixelBlock& src, bool reverse, TargetRow target) {
  PixelBlock out;
  out.width = src.width;
  out.height = src.height;
  out.stride = src.stride;
  const size_t keep = src.bytes.size();
  if (!Walkable(src) || src.width == 0 || src.height == 0) {
    out.bytes.resize(keep);
    return out;
  }
  out.bytes.resize(std::max(keep, static_cast<size_t>(RowBytes(src))));
  std::vector<uint8_t> scratch;
  const uint8_t* p = FullRows(src, scratch);
  uint8_t* o = out.bytes.data();
  const int64_t W = src.width;
  const int64_t H = src.height;
  const int64_t S = src.stride;
  ParallelFor(H, RowsFor(S), [=](int64_t y0, int64_t y1) {
    for (int64_t y = y0; y < y1; ++y) {
      const uint8_t* s = p + y * S;
      uint8_t* d = o + target(y) * S;
      if (reverse) {
        ReverseRow(s, d, W);
      } else {
        std::memcpy(d, s, static_cast<size_t>(W));
      }
    }
  });
  out.bytes.resize(keep);
  return out;
}

#if defined(__SSE2__)
// Transposes a 16 x 16 byte tile: in[k] is row k, out[i] gets column i.
// Four rounds of interleaving rows k and k + 8 rotate the eight index bits
// (row, column) by four, which exchanges row and column.
inline void Transpose16(__m128i v[16]) {
  for (int round = 0; round < 4; ++round) {
    __m128i t[16];
    for (int i = 0; i < 8; ++i) {
      t[2 * i] = _mm_unpacklo_epi8(v[i], v[i + 8]);
      t[2 * i + 1] = _mm_unpackhi_epi8(v[i], v[i + 8]);
    }
    for (int i = 0; i < 16; ++i) v[i] = t[i];
  }
}
#endif

}  // namespace

PixelBlock Rotate90(const PixelBlock& src) {
  PixelBlock out;
  if (!Walkable(src)) return out;
  const int64_t W = src.width;
  const int64_t H = src.height;
  const int64_t S = src.stride;
  out.width = src.height;
  out.height = src.width;
  out.stride = RowStrideOf(out.width);
  const int64_t Sd = out.stride;
  out.bytes.resize(static_cast<size_t>(W * Sd));
  if (W == 0 || H == 0) return out;
  std::vector<uint8_t> scratch;
  const uint8_t* p = FullRows(src, scratch);
  uint8_t* o = out.bytes.data();
  // Result row x, column j is source row H - 1 - j, column x. The picture
  // is turned in tiles of 64 x 64: each tile's source rows are gathered into
  // a contiguous buffer, transposed there and written out as whole rows, so
  // row strides that are powers of two do not thrash the cache.
  constexpr int64_t T = 64;
  const int64_t xTiles = (W + T - 1) / T;
  ParallelFor(xTiles, 1, [=](int64_t t0, int64_t t1) {
    alignas(64) uint8_t in[T * T];
    alignas(64) uint8_t tr[T * T];
    for (int64_t xb = t0 * T; xb < std::min(W, t1 * T); xb += T) {
      const int64_t xn = std::min(T, W - xb);
      for (int64_t jb = 0; jb < H; jb += T) {
        const int64_t jn = std::min(T, H - jb);
        // in[k][i] = source row H - 1 - (jb + k), column xb + i.
        for (int64_t k = 0; k < jn; ++k)
          std::memcpy(in + k * T, p + (H - 1 - jb - k) * S + xb, static_cast<size_t>(xn));
        if (xn == T && jn == T) {
#if defined(__SSE2__)
          for (int64_t k0 = 0; k0 < T; k0 += 16)
            for (int64_t i0 = 0; i0 < T; i0 += 16) {
              __m128i v[16];
              for (int k = 0; k < 16; ++k)
                v[k] = _mm_load_si128(reinterpret_cast<const __m128i*>(in + (k0 + k) * T + i0));
              Transpose16(v);
              for (int i = 0; i < 16; ++i)
                _mm_store_si128(reinterpret_cast<__m128i*>(tr + (i0 + i) * T + k0), v[i]);
            }
#else
          for (int64_t k = 0; k < T; ++k)
            for (int64_t i = 0; i < T; ++i) tr[i * T + k] = in[k * T + i];
#endif
        } else {
          for (int64_t k = 0; k < jn; ++k)
            for (int64_t i = 0; i < xn; ++i) tr[i * T + k] = in[k * T + i];
        }
        for (int64_t i = 0; i < xn; ++i)
          std::memcpy(o + (xb + i) * Sd + jb, tr + i * T, static_cast<size_t>(jn));
      }
    }
  });
  return out;
}

PixelBlock Rotate180(const PixelBlock& src) {
  const int64_t H = src.height;
  return MoveRows(src, true, [H](int64_t y) { return H - 1 - y; });
}

PixelBlock FlipVert(const PixelBlock& src) {
  return MoveRows(src, true, [](int64_t y) { return y; });
}

PixelBlock FlipHor(const PixelBlock& src) {
  const int64_t H = src.height;
  return MoveRows(src, false, [H](int64_t y) { return H - 1 - y; });
}

}  // namespace vt
