#include "pixels/range_scan.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "pixels/parallel.h"

namespace vt {

namespace {

inline bool IsFinite(Single v) {
  uint32_t b;
  std::memcpy(&b, &v, 4);
  return (b & 0x7f800000u) != 0x7f800000u;
}

// One part of the scan, four lanes at a time. Equal values are the same
// number except for the sign of a zero, which SettleZeroSign decides
// afterwards for the whole array.
void ScanPart(const Single* v, size_t n, ScanValues which, Single& mnInOut, Single& mxInOut) {
  Single mn = mnInOut, mx = mxInOut;
  size_t i = 0;
#if defined(__SSE2__)
  if (n >= 8) {
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 big = _mm_set1_ps(std::numeric_limits<Single>::max());
    __m128 vmn = _mm_set1_ps(mn), vmx = _mm_set1_ps(mx);
    __m128 allFinite = _mm_castsi128_ps(_mm_set1_epi32(-1));
    for (; i + 4 <= n; i += 4) {
      __m128 x = _mm_loadu_ps(v + i);
      if (which == ScanValues::FiniteOnly)
        allFinite = _mm_and_ps(allFinite, _mm_cmple_ps(_mm_and_ps(x, absMask), big));
      // MAXPS(x, m) is "x > m ? x : m", the rule itself (a NaN keeps m).
      vmx = _mm_max_ps(x, vmx);
      vmn = _mm_min_ps(x, vmn);
    }
    if (_mm_movemask_ps(allFinite) != 0xf) {
      // An infinity may have been taken: this part again, value by value.
      i = 0;
    } else {
      alignas(16) Single lmn[4], lmx[4];
      _mm_store_ps(lmn, vmn);
      _mm_store_ps(lmx, vmx);
      for (int k = 0; k < 4; ++k) {
        if (lmx[k] > mx) mx = lmx[k];
        if (lmn[k] < mn) mn = lmn[k];
      }
    }
  }
#endif
  for (; i < n; ++i) {
    Single x = v[i];
    if (which == ScanValues::FiniteOnly && !IsFinite(x)) continue;
    if (x > mx) mx = x;
    if (x < mn) mn = x;
  }
  mnInOut = mn;
  mxInOut = mx;
}

// The plain loop keeps the first value that reaches an extreme; for a zero
// that decides its sign.
void SettleZeroSign(const Single* v, size_t n, Single& extreme) {
  if (extreme != 0.0f) return;
  for (size_t k = 0; k < n; ++k)
    if (v[k] == 0.0f) {
      extreme = v[k];
      return;
    }
}

// Below this many values per part a thread costs more than it saves.
constexpr int64_t kMinPerPart = int64_t{1} << 18;

}  // namespace

void ScanRange(const Single* v, size_t n, Single& mnOut, Single& mxOut, ScanValues which) {
  const int64_t count = static_cast<int64_t>(n);
  const int64_t parts = std::clamp<int64_t>(count / kMinPerPart, 1, WorkerCount());
  std::vector<Single> partMn(static_cast<size_t>(parts), kScanStartMin);
  std::vector<Single> partMx(static_cast<size_t>(parts), kScanStartMax);
  auto scan = [&](int64_t p) {
    const int64_t b = count * p / parts, e = count * (p + 1) / parts;
    ScanPart(v + b, static_cast<size_t>(e - b), which, partMn[static_cast<size_t>(p)],
             partMx[static_cast<size_t>(p)]);
  };
  if (parts == 1)
    scan(0);
  else
    RunTasks(parts, scan);
  // Parts combined in order with the same comparisons: the first part that
  // reaches an extreme keeps it, as in the plain loop.
  Single mn = kScanStartMin, mx = kScanStartMax;
  for (int64_t p = 0; p < parts; ++p) {
    if (partMx[static_cast<size_t>(p)] > mx) mx = partMx[static_cast<size_t>(p)];
    if (partMn[static_cast<size_t>(p)] < mn) mn = partMn[static_cast<size_t>(p)];
  }
  if (mx > kScanStartMax) SettleZeroSign(v, n, mx);
  if (mn < kScanStartMin) SettleZeroSign(v, n, mn);
  mnOut = mn;
  mxOut = mx;
}

}  // namespace vt
