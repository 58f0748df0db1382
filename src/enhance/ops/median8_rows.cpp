#include "enhance/ops/median8_rows.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "enhance/ops/sort_merge.h"

// The vectors below never cross a function boundary (everything is forced
// inline into the entry points), so the note that their passing convention
// differs between instruction sets says nothing here.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

#if defined(__x86_64__) && defined(__GNUC__)
#define VT_MEDIAN8_X86 1
#endif

namespace vt::filter_detail {

namespace {

using namespace sort_net;

// Lanes of bytes; `b < a ? b : a` on them is the byte minimum of each lane.
typedef uint8_t Bytes16 __attribute__((vector_size(16)));
typedef uint8_t Bytes32 __attribute__((vector_size(32)));

// Output columns per tile: the sorted columns of a tile (2r + 1 plane rows
// of kPitch bytes) and the input rows it reads stay in the first-level
// cache.
constexpr Long kTile = 512;
constexpr Long kPitch = kTile + 64;  // at least kTile + 2r; whole cache lines

template <class V>
VT_NET_INLINE V Load(const uint8_t* p) {
  V v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <class V>
VT_NET_INLINE void Store(uint8_t* p, const V& v) {
  std::memcpy(p, &v, sizeof v);
}

// The network of a column: its D rows sorted.
template <int R>
constexpr Built DescribeColumn() {
  constexpr int D = 2 * R + 1;
  Built r{Builder(D), {}};
  std::vector<int> all;
  for (int i = 0; i < D; ++i) all.push_back(i);
  r.out = r.b.Sort(all);
  return r;
}

// The median of a window from its D sorted columns (input dx * D + i is
// rank i of column dx). Pairs of columns are merged, and after each merge
// only the ranks that can still be the median are kept (the compiler drops
// the comparisons of the others); the last step picks the rank from two
// sorted lists directly.
template <int R>
constexpr Built DescribeWindow() {
  constexpr int D = 2 * R + 1;
  size_t n = static_cast<size_t>(D * D), k = n / 2;
  Built r{Builder(D * D), {}};
  std::vector<int> col[D];
  for (int dx = 0; dx < D; ++dx)
    for (int i = 0; i < D; ++i) col[dx].push_back(dx * D + i);
  auto keep = [&](std::vector<int>& list) {
    const size_t before = list.size();
    k -= KeepUseful(list, n, k);
    n -= before - list.size();
  };
  if constexpr (R == 1) {
    // The middle of the largest low, the middle of the middles and the
    // smallest high: 12 operations.
    Builder& b = r.b;
    auto mid = [&b](int x, int y, int z) { return b.MaxOf(b.MinOf(x, y), b.MinOf(b.MaxOf(x, y), z)); };
    const int lo = b.MaxOf(b.MaxOf(col[0][0], col[1][0]), col[2][0]);
    const int hi = b.MinOf(b.MinOf(col[0][2], col[1][2]), col[2][2]);
    r.out = {mid(lo, mid(col[0][1], col[1][1], col[2][1]), hi)};
    return r;
  }
  std::vector<int> a = r.b.Merge(col[0], col[1]);
  if constexpr (R >= 2) a = r.b.Merge(a, r.b.Merge(col[2], col[3]));
  keep(a);
  if constexpr (R >= 3) {
    a = r.b.Merge(a, r.b.Merge(col[4], col[5]));
    keep(a);
  }
  r.out = {r.b.KthOfTwo(a, col[D - 1], k)};
  return r;
}

template <int R>
inline constexpr auto kColumnNet = Freeze([] { return DescribeColumn<R>(); });
template <int R>
inline constexpr auto kWindowNet = Freeze([] { return DescribeWindow<R>(); });

// Output wires First.. of a network to plane rows 0.., column c.
template <const auto& Net, size_t First, class V, size_t NW, size_t... I>
VT_NET_INLINE void StorePlane(uint8_t* p, Long c, const std::array<V, NW>& w, std::index_sequence<I...>) {
  (Store(p + static_cast<Long>(I) * kPitch + c, w[static_cast<size_t>(Net.out[First + I])]), ...);
}

// The sorted columns at input columns c .. c + lanes - 1 of the tile, rank
// i at plane row i; rows[i] is input row y - R + i at the tile's first
// input column.
template <int R, class V>
VT_NET_INLINE void ColumnAt(const uint8_t* const* rows, Long c, uint8_t* plane) {
  constexpr size_t D = 2 * R + 1;
  constexpr const auto& net = kColumnNet<R>;
  std::array<V, static_cast<size_t>(net.wires)> w;
  for (size_t i = 0; i < D; ++i) w[i] = Load<V>(rows[i] + c);
  Run<net>(w);
  StorePlane<net, 0>(plane, c, w, std::make_index_sequence<D>{});
}

// The medians of the windows at tile columns o .. o + lanes - 1.
template <int R, class V>
VT_NET_INLINE V WindowMedian(const uint8_t* p, Long o) {
  constexpr int D = 2 * R + 1;
  constexpr const auto& net = kWindowNet<R>;
  std::array<V, static_cast<size_t>(net.wires)> w;
  for (int dx = 0; dx < D; ++dx)
    for (int i = 0; i < D; ++i) w[static_cast<size_t>(dx * D + i)] = Load<V>(p + i * kPitch + o + dx);
  Run<net>(w);
  return w[static_cast<size_t>(net.out[0])];
}

// Full vectors of V over [0, m), the last one moved back to end at m (its
// lanes before that repeat values already stored); narrower vectors when m
// is below V's width.
template <int R, class V, class... Narrower>
VT_NET_INLINE void Columns(const uint8_t* const* rows, Long m, uint8_t* plane) {
  constexpr Long w = sizeof(V);
  if constexpr (sizeof...(Narrower) > 0) {
    if (m < w) {
      Columns<R, Narrower...>(rows, m, plane);
      return;
    }
  }
  Long c = 0;
  for (; c + w <= m; c += w) ColumnAt<R, V>(rows, c, plane);
  if (c < m) ColumnAt<R, V>(rows, m - w, plane);
}

template <int R, class V, class... Narrower>
VT_NET_INLINE void Medians(const uint8_t* plane, Long n, uint8_t* out) {
  constexpr Long w = sizeof(V);
  if constexpr (sizeof...(Narrower) > 0) {
    if (n < w) {
      Medians<R, Narrower...>(plane, n, out);
      return;
    }
  }
  Long o = 0;
  for (; o + w <= n; o += w) Store(out + o, WindowMedian<R, V>(plane, o));
  if (o < n) Store(out + n - w, WindowMedian<R, V>(plane, n - w));
}

template <int R, class... Vs>
VT_NET_INLINE void Band(const uint8_t* px, uint8_t* out, Long W, Long S, Long y0, Long y1) {
  constexpr int D = 2 * R + 1;
  alignas(64) uint8_t plane[D * kPitch];
  for (Long y = y0; y < y1; ++y)
    for (Long x0 = R; x0 < W - R; x0 += kTile) {
      const Long n = std::min<Long>(kTile, W - R - x0), m = n + 2 * R;
      const uint8_t* rows[D];
      // Offsets in the block in size_t: it may hold more than 2^31 bytes.
      for (int i = 0; i < D; ++i)
        rows[i] = px + static_cast<size_t>(y - R + i) * static_cast<size_t>(S) + static_cast<size_t>(x0 - R);
      Columns<R, Vs...>(rows, m, plane);
      Medians<R, Vs...>(plane, n, out + static_cast<size_t>(y) * static_cast<size_t>(S) + static_cast<size_t>(x0));
    }
}

template <class... Vs>
VT_NET_INLINE void BandOf(const uint8_t* px, uint8_t* out, Long W, Long S, Long y0, Long y1, int r) {
  switch (r) {
    case 1: Band<1, Vs...>(px, out, W, S, y0, y1); break;
    case 2: Band<2, Vs...>(px, out, W, S, y0, y1); break;
    case 3: Band<3, Vs...>(px, out, W, S, y0, y1); break;
    default: break;
  }
}

#if defined(VT_MEDIAN8_X86)
__attribute__((target("avx2"))) void Band32(const uint8_t* px, uint8_t* out, Long W, Long S, Long y0, Long y1,
                                             int r) {
  BandOf<Bytes32, Bytes16, uint8_t>(px, out, W, S, y0, y1, r);
}
#endif
void Band16(const uint8_t* px, uint8_t* out, Long W, Long S, Long y0, Long y1, int r) {
  BandOf<Bytes16, uint8_t>(px, out, W, S, y0, y1, r);
}
void Band1(const uint8_t* px, uint8_t* out, Long W, Long S, Long y0, Long y1, int r) {
  BandOf<uint8_t>(px, out, W, S, y0, y1, r);
}

int Widest() {
#if defined(VT_MEDIAN8_X86)
  static const int w = __builtin_cpu_supports("avx2") ? 32 : 16;
  return w;
#else
  return 16;
#endif
}

std::atomic<int> gLimit{0};  // 0: the widest

}  // namespace

std::vector<int> MedianVectorWidths() {
  std::vector<int> w;
  for (int b : {32, 16, 1})
    if (b <= Widest()) w.push_back(b);
  return w;
}

void SetMedianVectorWidth(int bytes) { gLimit.store(bytes, std::memory_order_relaxed); }

void MedianBand8(const uint8_t* px, uint8_t* out, Long W, Long S, Long y0, Long y1, int r) {
  const int limit = gLimit.load(std::memory_order_relaxed);
  const int w = limit > 0 ? std::min(limit, Widest()) : Widest();
#if defined(VT_MEDIAN8_X86)
  if (w >= 32) return Band32(px, out, W, S, y0, y1, r);
#endif
  if (w >= 16) return Band16(px, out, W, S, y0, y1, r);
  Band1(px, out, W, S, y0, y1, r);
}

}  // namespace vt::filter_detail
