#include "multi/ops/combine16.h"

#include <cmath>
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
    if (out.values.size() != static_cast<size_t>(n)) ResizeFresh(out.values, static_cast<size_t>(n));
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
      // Every lane divides (by 1 where k * b is not above 0, which gives p
      // back) and then picks its value, so the pass has no branch and runs
      // in vector lanes; a quotient by 1 is exact and never traps.
      Pass(pa, pb, po, n, [m1, k](Single x, Single y) {
        const Single p = m1 * x, kb = k * y;
        const bool divide = kb > 0.0f;
        const Single q = p / (divide ? kb : 1.0f);
        return divide ? q : p;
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
