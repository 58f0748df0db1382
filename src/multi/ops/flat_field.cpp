#include "multi/ops/flat_field.h"

#include <atomic>
#include <bit>
#include <cmath>
#include <vector>

#include "pixels/parallel.h"

namespace vt {

namespace flat_field_detail {

Single SingleQuotient(uint64_t num, uint64_t den) {
  if (num == 0 || den == 0) return 0.0f;
  __extension__ typedef unsigned __int128 U;
  // Scale by 2^s so that the quotient has 24 significant bits:
  // 2^23 <= num * 2^s / den < 2^24.
  int s = 24 + static_cast<int>(std::bit_width(den)) - static_cast<int>(std::bit_width(num));
  auto scaled = [&](int shift, U& n, U& d) {
    n = num;
    d = den;
    if (shift >= 0)
      n <<= shift;
    else
      d <<= -shift;
  };
  U n, d;
  for (;;) {
    scaled(s, n, d);
    const U q = n / d;
    if (q >= (U{1} << 24)) {
      --s;
    } else if (q < (U{1} << 23)) {
      ++s;
    } else {
      break;
    }
  }
  U q = n / d;
  const U r = n % d;
  if (2 * r > d || (2 * r == d && (q & 1) != 0)) ++q;
  return std::ldexp(static_cast<Single>(static_cast<uint64_t>(q)), -s);
}

}  // namespace flat_field_detail

Single FlatFieldConstant8(std::span<const uint8_t> b, Single m2) {
  const int64_t n = static_cast<int64_t>(b.size());
  if (n == 0) return 1.0f;
  // Whole numbers added in integers: the sum is exact in any order, so
  // the pieces can run on several threads.
  constexpr int64_t kPiece = int64_t{1} << 16;
  const int64_t pieces = (n + kPiece - 1) / kPiece;
  std::vector<uint64_t> partial(static_cast<size_t>(pieces), 0);
  ParallelFor(pieces, 16, [&](int64_t begin, int64_t end) {
    for (int64_t p = begin; p < end; ++p) {
      const uint8_t* q = b.data() + p * kPiece;
      const int64_t len = std::min(kPiece, n - p * kPiece);
      uint32_t sum = 0;  // at most 65536 x 255: fits 32 bits
      for (int64_t i = 0; i < len; ++i) sum += q[i];
      partial[static_cast<size_t>(p)] = sum;
    }
  });
  uint64_t total = 0;
  for (uint64_t v : partial) total += v;
  const Single mean = flat_field_detail::SingleQuotient(total, static_cast<uint64_t>(n));
  if (mean > 0.0f) return m2 / mean;
  return 1.0f;
}

Single FlatFieldConstant16(const SingleArray2D& b, Single m2) {
  const int64_t count = static_cast<int64_t>(b.width) * b.height;
  if (b.width <= 0 || b.height <= 0 || static_cast<int64_t>(b.values.size()) < count) return 1.0f;
  const Single* v = b.values.data();

  // Whole numbers up to 2^24 in magnitude, fewer than 2^29 of them: every
  // partial sum is a whole number below 2^53, so each addition is exact and
  // any grouping gives the sequential sum's bits.
  double sum = 0.0;
  bool exactPieces = count < (int64_t{1} << 29);
  if (exactPieces) {
    constexpr int64_t kPiece = int64_t{1} << 16;
    const int64_t pieces = (count + kPiece - 1) / kPiece;
    std::vector<double> partial(static_cast<size_t>(pieces), 0.0);
    std::atomic<bool> whole{true};
    ParallelFor(pieces, 8, [&](int64_t begin, int64_t end) {
      for (int64_t p = begin; p < end && whole.load(std::memory_order_relaxed); ++p) {
        const Single* q = v + p * kPiece;
        const int64_t len = std::min(kPiece, count - p * kPiece);
        // Four running sums, so the additions need not wait for each
        // other; exact for whole numbers, and discarded otherwise.
        double s[4] = {0.0, 0.0, 0.0, 0.0};
        bool ok = true;
        for (int64_t i = 0; i < len; ++i) {
          const Single x = q[i];
          // Out of range (or NaN) maps to 0.5, which is not whole; in range
          // the truncation is defined and gives x back exactly when x is whole.
          const Single c = std::fabs(x) <= 16777216.0f ? x : 0.5f;
          ok &= static_cast<Single>(static_cast<int32_t>(c)) == c;
          s[i & 3] += static_cast<double>(x);
        }
        partial[static_cast<size_t>(p)] = (s[0] + s[1]) + (s[2] + s[3]);
        if (!ok) whole.store(false, std::memory_order_relaxed);
      }
    });
    exactPieces = whole.load();
    if (exactPieces)
      for (double s : partial) sum += s;
  }
  if (!exactPieces) {
    sum = 0.0;
    for (int64_t i = 0; i < count; ++i) sum += static_cast<double>(v[i]);
  }
  if (sum > 0.0) {
    const double mean = sum / static_cast<double>(count);
    return static_cast<Single>(static_cast<double>(m2) / mean);
  }
  return 1.0f;
}

}  // namespace vt
