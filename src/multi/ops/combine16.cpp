#include "multi/ops/combine16.h"

#include <cmath>
#include <cstring>
#include <new>

#include "multi/ops/flat_field.h"
#include "pixels/fresh_buffer.h"
#include "pixels/parallel.h"

namespace vt {

namespace {

inline Single Clip16(Single v) {
  if (v < 0.0f) v = 0.0f;
  if (v > 32767.0f) v = 32767.0f;
  return v;
}

// One plain loop per method, so that the compiler can keep each one
// straight and spread it over vector lanes; every lane does the serial
// arithmetic of its own value.
// The build's -O2 vectorises only loops without a remainder; this one
// has one, so the cost model is opened for it alone. Vector lanes do the
// same single-precision operations as the serial loop (no contraction, no
// reordering), so the bits stay the same.
template <class Value>
__attribute__((optimize("tree-vectorize", "vect-cost-model=dynamic"))) void Stretch(const Single* __restrict a, const Single* __restrict b, Single* __restrict out,
             int64_t begin, int64_t end, Value value) {
  for (int64_t i = begin; i < end; ++i) out[i] = Clip16(value(a[i], b[i]));
}

template <class Value>
void Pass(const Single* a, const Single* b, Single* out, int64_t n, Value value) {
  ParallelFor(n, int64_t{1} << 16, [&](int64_t begin, int64_t end) {
    Stretch(a, b, out, begin, end, value);
  });
}

// The flat field over [begin, end), eight values at a time: every lane
// divides and then keeps the quotient where k x b is above 0 and m1 x a
// elsewhere, then is limited as Clip16 limits it. A branch per value would
// keep the loop out of vector lanes (the compiler may not divide where the
// rule does not), so the quotients that are thrown away are computed too;
// they raise no trap, floating-point exceptions being masked. Each lane does
// the serial arithmetic of its own value.
void FlatFieldPass(const Single* a, const Single* b, Single* out, int64_t begin, int64_t end, Single m1,
                   Single k) {
  typedef Single Lanes __attribute__((vector_size(32)));
  constexpr int64_t kLanes = sizeof(Lanes) / sizeof(Single);
  const Lanes zero = {}, top = zero + 32767.0f, vm1 = zero + m1, vk = zero + k;
  int64_t i = begin;
  for (; i + kLanes <= end; i += kLanes) {
    Lanes x, y;
    std::memcpy(&x, a + i, sizeof x);
    std::memcpy(&y, b + i, sizeof y);
    const Lanes p = vm1 * x, kb = vk * y;
    const Lanes q = p / kb;
    Lanes v = kb > 0.0f ? q : p;
    v = v < 0.0f ? zero : v;
    v = v > 32767.0f ? top : v;
    std::memcpy(out + i, &v, sizeof v);
  }
  for (; i < end; ++i) {
    const Single p = m1 * a[i], kb = k * b[i];
    out[i] = Clip16(kb > 0.0f ? p / kb : p);
  }
}

}  // namespace

OpProblem Combine16Into(const SingleArray2D& a, const SingleArray2D& b, CombineMethod method,
                        Single m1, Single m2, SingleArray2D& out) {
  if (a.width != b.width || a.height != b.height || a.width < 0 || a.height < 0)
    return OpRefusal{"the two images differ in size"};
  const int64_t n = static_cast<int64_t>(a.width) * a.height;
  if (static_cast<int64_t>(a.values.size()) < n || static_cast<int64_t>(b.values.size()) < n)
    return OpRefusal{"the full-depth data holds fewer values than its sizes"};
  if (!std::isfinite(m1) || !std::isfinite(m2) || !(m1 > 0.0f) || !(m2 > 0.0f))
    return OpRefusal{"a multiplier is not a number above 0"};

  if (&out == &a || &out == &b) return OpRefusal{"the result must not be one of the sources"};
  try {
    // Every value is written by the pass below.
    if (out.values.size() != static_cast<size_t>(n)) out.values.ResizeForOverwrite(static_cast<size_t>(n));
  } catch (const std::bad_alloc&) {
    return OpRefusal{"there is not enough memory for the combined data"};
  }
  out.width = a.width;
  out.height = a.height;
  const Single* pa = a.values.data();
  const Single* pb = b.values.data();
  Single* po = out.values.data();

  switch (method) {
    case CombineMethod::Add:
      Pass(pa, pb, po, n, [m1, m2](Single x, Single y) {
        const Single p = m1 * x, q = m2 * y;
        return p + q;
      });
      break;
    case CombineMethod::Subtract:
      Pass(pa, pb, po, n, [m1, m2](Single x, Single y) {
        const Single p = m1 * x, q = m2 * y;
        return p - q;
      });
      break;
    case CombineMethod::Average: {
      const double sum = static_cast<double>(m1) + static_cast<double>(m2);
      Pass(pa, pb, po, n, [m1, m2, sum](Single x, Single y) {
        const Single p = m1 * x, q = m2 * y;
        const Single numerator = p + q;
        return static_cast<Single>(static_cast<double>(numerator) / sum);
      });
      break;
    }
    case CombineMethod::Darker:
      Pass(pa, pb, po, n, [m1, m2](Single x, Single y) {
        const Single p = m1 * x, q = m2 * y;
        return q < p ? q : p;
      });
      break;
    case CombineMethod::Lighter:
      Pass(pa, pb, po, n, [m1, m2](Single x, Single y) {
        const Single p = m1 * x, q = m2 * y;
        return q > p ? q : p;
      });
      break;
    case CombineMethod::FlatField: {
      const Single k = FlatFieldConstant16(b, m2);
      ParallelFor(n, int64_t{1} << 16, [&](int64_t begin, int64_t end) {
        FlatFieldPass(pa, pb, po, begin, end, m1, k);
      });
      break;
    }
  }
  return std::nullopt;
}

OpResult<SingleArray2D> Combine16(const SingleArray2D& a, const SingleArray2D& b,
                                  CombineMethod method, Single m1, Single m2) {
  SingleArray2D out;
  if (OpProblem p = Combine16Into(a, b, method, m1, m2, out)) return *p;
  return out;
}

}  // namespace vt
