#include "multi/ops/combine_bytes.h"

#include <array>
#include <cmath>

#include "multi/ops/flat_field.h"
#include "pixels/parallel.h"

namespace vt {

namespace {

struct Constants {
  Single m1, m2, w1, w2, k;
};

// One byte's value by the method, every step in single precision.
Single CombineValue(CombineMethod method, Single a, Single b, const Constants& c) {
  const Single pa = c.m1 * a;
  const Single pb = c.m2 * b;
  switch (method) {
    case CombineMethod::Add: return pa + pb;
    case CombineMethod::Subtract: return pa - pb;
    case CombineMethod::Average: {
      const Single ta = a * c.w1;
      const Single tb = b * c.w2;
      return ta + tb;
    }
    case CombineMethod::Darker: return pb < pa ? pb : pa;
    case CombineMethod::Lighter: return pb > pa ? pb : pa;
    case CombineMethod::FlatField: {
      if (b > 0.0f) {
        const Single bk = b * c.k;
        return pa / bk;
      }
      return pa;
    }
  }
  return 0.0f;
}

}  // namespace

OpProblem CombineBytes(std::span<const uint8_t> a, std::span<const uint8_t> b,
                       std::span<uint8_t> out, CombineMethod method, Single m1, Single m2) {
  if (a.size() != b.size() || out.size() != a.size())
    return OpRefusal{"the two blocks and the result differ in size"};
  if (!std::isfinite(m1) || !std::isfinite(m2) || !(m1 > 0.0f) || !(m2 > 0.0f))
    return OpRefusal{"a multiplier is not a number above 0"};

  Constants c{m1, m2, 0.0f, 0.0f, 1.0f};
  if (method == CombineMethod::Average) {
    const Single sum = m1 + m2;
    c.w1 = m1 / sum;
    c.w2 = m2 / sum;
  }
  if (method == CombineMethod::FlatField) c.k = FlatFieldConstant8(b, m2);

  // The result of a byte depends only on the two source bytes, so the 65536
  // possible results are computed once (each by the one formula above) and
  // the pass over the blocks looks them up.
  static_assert(sizeof(uint8_t) == 1);
  std::array<uint8_t, 65536> table;
  ParallelFor(256, 32, [&](int64_t begin, int64_t end) {
    for (int64_t av = begin; av < end; ++av)
      for (int bv = 0; bv < 256; ++bv)
        table[static_cast<size_t>(av) * 256 + bv] = ClipToByte(
            CombineValue(method, static_cast<Single>(av), static_cast<Single>(bv), c));
  });

  const int64_t n = static_cast<int64_t>(a.size());
  const uint8_t* pa = a.data();
  const uint8_t* pb = b.data();
  uint8_t* po = out.data();
  ParallelFor(n, int64_t{1} << 18, [&](int64_t begin, int64_t end) {
    for (int64_t i = begin; i < end; ++i)
      po[i] = table[(static_cast<size_t>(pa[i]) << 8) | pb[i]];
  });
  return std::nullopt;
}

}  // namespace vt
