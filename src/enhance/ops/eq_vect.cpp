#include "enhance/ops/eq_vect.h"

#include <array>
#include <limits>

#include "enhance/ops/filter_rows.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define VT_EQ_SHUFFLE 1
#endif

namespace vt {

namespace {

using namespace filter_detail;

using Counts = std::array<uint64_t, 256>;

// Small images: the W values of n rows added to eight interleaved tables of
// counts, so that runs of equal bytes (a sky's few levels) do not wait on
// one another's increments.
constexpr int kTables = 8;
void CountRows(const uint8_t* px, Long W, Long S, Long y0, Long y1, std::array<uint32_t, 256 * kTables>& t) {
  for (Long y = y0; y < y1; ++y) {
    const uint8_t* p = px + static_cast<size_t>(y) * static_cast<size_t>(S);
    Long x = 0;
    for (; x + kTables <= W; x += kTables)
      for (int k = 0; k < kTables; ++k) ++t[256 * static_cast<size_t>(k) + p[x + k]];
    for (; x < W; ++x) ++t[p[x]];
  }
}

// Large images: two neighbouring bytes of a row counted with one increment
// in a table of 65536 pairs (half the increments, and a sky's few levels
// spread over many more counters), folded into the counts of both members
// at the end. The two bytes of an index are the two pixels whatever the
// byte order, and both are counted, so the fold gives each level's count.
constexpr size_t kPairs = 65536;
constexpr int64_t kPairImage = int64_t{1} << 20;  // pixels from which the pairs pay

struct PairTable {
  uint32_t* t = nullptr;  // kPairs counts
  Counts single{};        // the last pixel of a row of odd width
  uint64_t pending = 0;   // pairs counted since the table was last folded
  bool used = false;
};

// Adds the table to the counts; `reuse` clears it for further rows.
void FoldPairs(PairTable& p, Counts& c, bool reuse) {
  if (!p.used) return;
  Counts second{};
  for (size_t hi = 0; hi < 256; ++hi) {
    const uint32_t* r = p.t + 256 * hi;
    uint64_t s = 0;
    for (size_t lo = 0; lo < 256; ++lo) {
      s += r[lo];
      second[lo] += r[lo];
    }
    c[hi] += s;
  }
  for (size_t v = 0; v < 256; ++v) c[v] += second[v] + p.single[v];
  if (!reuse) return;
  p.single.fill(0);
  p.pending = 0;
  std::fill(p.t, p.t + kPairs, 0u);
}

void CountPairRows(const uint8_t* px, Long W, Long S, Long y0, Long y1, PairTable& p, Counts& c) {
  const uint64_t pairs = static_cast<uint64_t>(y1 - y0) * static_cast<uint64_t>(W / 2);
  if (!p.used) {
    std::fill(p.t, p.t + kPairs, 0u);
    p.used = true;
  }
  // No count may pass 32 bits: the table is folded before it could.
  if (p.pending + pairs > std::numeric_limits<uint32_t>::max()) FoldPairs(p, c, true);
  p.pending += pairs;
  uint32_t* t = p.t;
  for (Long y = y0; y < y1; ++y) {
    const uint8_t* q = px + static_cast<size_t>(y) * static_cast<size_t>(S);
    Long x = 0;
    for (; x + 8 <= W; x += 8) {
      uint64_t v;
      std::memcpy(&v, q + x, sizeof v);
      ++t[v & 0xffff];
      ++t[(v >> 16) & 0xffff];
      ++t[(v >> 32) & 0xffff];
      ++t[v >> 48];
    }
    for (; x + 2 <= W; x += 2) ++t[static_cast<size_t>(q[x]) | static_cast<size_t>(q[x + 1]) << 8];
    if (x < W) ++p.single[q[x]];
  }
}

// The mapping through the table, eight bytes read and written at a time.
void MapBytesPlain(const uint8_t* in, uint8_t* out, size_t n, const uint8_t* lut) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t v, r = 0;
    std::memcpy(&v, in + i, sizeof v);
    for (int k = 0; k < 8; ++k) r |= static_cast<uint64_t>(lut[(v >> (8 * k)) & 0xff]) << (8 * k);
    std::memcpy(out + i, &r, sizeof r);
  }
  for (; i < n; ++i) out[i] = lut[in[i]];
}

#if defined(VT_EQ_SHUFFLE)
// The same with AVX2, 32 bytes at a time and no load per byte: the table is
// sixteen rows of sixteen, each row looked up by the low four bits with a
// byte shuffle. Before row h the bytes have had 16 h taken off (wrapping),
// and a saturating 0x70 added: only bytes of row h land in 0x70..0x7f, whose
// low four bits pick the entry; every other byte has its top bit set and
// the shuffle gives 0 for it. The rows' results are or-ed together.
__attribute__((target("avx2"))) void MapBytesAvx2(const uint8_t* in, uint8_t* out, size_t n, const uint8_t* lut) {
  __m256i rows[16];
  for (int h = 0; h < 16; ++h)
    rows[h] = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lut + 16 * h)));
  const __m256i sixteen = _mm256_set1_epi8(16), lift = _mm256_set1_epi8(0x70);
  // The result goes straight to memory (streaming stores, from the first
  // 32-byte boundary on): the block is larger than the caches, and the
  // memory is spared reading every line of the result before it is
  // written.
  size_t i = std::min(n, static_cast<size_t>((32 - reinterpret_cast<uintptr_t>(out) % 32) % 32));
  MapBytesPlain(in, out, i, lut);
  for (; i + 32 <= n; i += 32) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
    __m256i r = _mm256_setzero_si256();
    for (int h = 0; h < 16; ++h) {
      r = _mm256_or_si256(r, _mm256_shuffle_epi8(rows[h], _mm256_adds_epu8(v, lift)));
      v = _mm256_sub_epi8(v, sixteen);
    }
    _mm256_stream_si256(reinterpret_cast<__m256i*>(out + i), r);
  }
  // Streamed bytes are seen by other threads only after a fence.
  _mm_sfence();
  MapBytesPlain(in + i, out + i, n - i, lut);
}
#endif

void MapBytes(const uint8_t* in, uint8_t* out, size_t n, const uint8_t* lut, bool avx2) {
#if defined(VT_EQ_SHUFFLE)
  if (avx2) {
    MapBytesAvx2(in, out, n, lut);
    return;
  }
#endif
  (void)avx2;
  MapBytesPlain(in, out, n, lut);
}

bool HaveAvx2() {
#if defined(VT_EQ_SHUFFLE)
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

}  // namespace

FilterResult EqVect(const PixelBlock& in, PixelBlock& out, const FilterCallbacks& cb) {
  FilterResult res;
  Input input;
  if (!Prepare(in, out, input, res)) return res;
  Output output;
  const Long W = input.W, H = input.H, S = input.S;
  const int slots = SlotCount();
  std::vector<Counts> slotCounts;
  std::vector<PairTable> pairTables;
  std::unique_ptr<uint32_t[]> pairStore;
  try {
    slotCounts.assign(static_cast<size_t>(slots), Counts{});
    if (static_cast<int64_t>(W) * static_cast<int64_t>(H) >= kPairImage && W >= 2) {
      // Left unset here: each slot clears its own table on its first rows,
      // on its own thread. Without the memory the bytes are counted one by
      // one instead, with the same counts.
      pairStore.reset(new (std::nothrow) uint32_t[static_cast<size_t>(slots) * kPairs]);
      if (pairStore) {
        pairTables.resize(static_cast<size_t>(slots));
        for (int s = 0; s < slots; ++s) pairTables[static_cast<size_t>(s)].t = pairStore.get() + static_cast<size_t>(s) * kPairs;
      }
    }
  } catch (const std::bad_alloc&) {
    return NoMemory();
  }
  if (!output.Open(input, out)) return NoMemory();

  // Counting pass, with the bar moving once a row.
  const Long chunk = ChunkRows(W, 256 * 1024);
  RunRows(
      0, H, chunk,
      [&](Long y0, Long y1, int slot) {
        auto& c = slotCounts[static_cast<size_t>(slot)];
        if (!pairTables.empty()) {
          CountPairRows(input.px, W, S, y0, y1, pairTables[static_cast<size_t>(slot)], c);
          return;
        }
        // Counts of at most one chunk fit 32 bits per table.
        std::array<uint32_t, 256 * kTables> t{};
        CountRows(input.px, W, S, y0, y1, t);
        for (int k = 0; k < kTables; ++k)
          for (int v = 0; v < 256; ++v) c[static_cast<size_t>(v)] += t[256 * static_cast<size_t>(k) + static_cast<size_t>(v)];
      },
      RowReporter{cb, 0, H - 1},
      [&](int slot) {
        if (!pairTables.empty())
          FoldPairs(pairTables[static_cast<size_t>(slot)], slotCounts[static_cast<size_t>(slot)], false);
      });

  Counts count{};
  for (const auto& c : slotCounts)
    for (int v = 0; v < 256; ++v) count[static_cast<size_t>(v)] += c[static_cast<size_t>(v)];

  Single N = static_cast<Single>(W) * static_cast<Single>(H);
  if (N == 0) N = 1;
  std::array<uint8_t, 256> lut{};
  Single running = 0;
  for (int v = 0; v < 256; ++v) {
    running = running + static_cast<Single>(count[static_cast<size_t>(v)]);
    const Single c = running / N;
    lut[static_cast<size_t>(v)] = ClipToByte(255.0f * c);
  }

  // Mapping pass over every byte of the block; no progress. Pieces small
  // enough that a thread held up by the system leaves little for the rest
  // to wait on, taken in turn by the pool's threads.
  const size_t n = input.size;
  const size_t piece = size_t{1} << 18;
  const int64_t pieces = static_cast<int64_t>((n + piece - 1) / piece);
  const bool avx2 = HaveAvx2();
  auto map = [&](int64_t i) {
    const size_t a = static_cast<size_t>(i) * piece;
    MapBytes(input.px + a, output.data() + a, std::min(n, a + piece) - a, lut.data(), avx2);
  };
  if (pieces <= 1) {
    if (n > 0) map(0);
  } else {
    RunTasks(pieces, map);
  }
  output.Close(input, out);
  res.outcome = FilterOutcome::Done;
  return res;
}

}  // namespace vt
