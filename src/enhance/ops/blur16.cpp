#include "enhance/ops/filter16_common.h"
#include "enhance/ops/filters16.h"

#include <optional>

namespace vt {

namespace {

using namespace filter_detail;

// The box of radius r as the engine's kernel: 2r + 1 unit weights, divided
// by the square of their sum.
GaussKernel BoxKernel(Integer r) {
  GaussKernel k;
  k.R = r;
  k.g.assign(static_cast<size_t>(2 * r + 1), 1.0f);
  Single sum = 0;
  for (Single w : k.g) sum = sum + w;
  k.e = sum * sum;
  return k;
}

// The blur of `src` handed row by row to `put` (on the workers), the rows
// reported in order on this thread.
template <class Put>
FilterResult BlurRows16(const SingleArray2D& src, const GaussKernel& k, const FilterCallbacks& cb,
                        DeconvEngine* engine, Put&& put) {
  std::optional<DeconvEngine> own;
  try {
    if (!engine) engine = &own.emplace();
    const RowReporter report{cb, 0, src.height};
    const DeconvEngine::BlurSink sink = [&](Long y, Long x, Long n, const Single* v) { put(y, x, n, v); };
    if (!engine->Blur(src.values.data(), src.width, src.height, k, false, sink, [&](Long y) { report(y); }))
      return BadData();
  } catch (const std::bad_alloc&) {
    return NoMemory();
  }
  return Done();
}

VT_FILTER_CLONES void UnsharpRow(const Single* c, const Single* b, Long n, Single* __restrict__ out) {
  for (Long x = 0; x < n; ++x) {
    Single v = 3.0f * c[x] - 2.0f * b[x];
    v = v > 32767.0f ? 32767.0f : v;
    v = v < 0.0f ? 0.0f : v;
    out[x] = v;
  }
}

// The same combination with the unfiltered values read from the row it
// writes.
VT_FILTER_CLONES void UnsharpRowInPlace(Single* __restrict__ d, const Single* __restrict__ b, Long n) {
  for (Long x = 0; x < n; ++x) {
    Single v = 3.0f * d[x] - 2.0f * b[x];
    v = v > 32767.0f ? 32767.0f : v;
    v = v < 0.0f ? 0.0f : v;
    d[x] = v;
  }
}

FilterResult Blur16InPlace(SingleArray2D& data, const GaussKernel& k, const FilterCallbacks& cb,
                           DeconvEngine* engine) {
  if (!Consistent(data)) return BadData();
  // The engine has read a source row for good once its blurred row is
  // handed over, so the values go straight back into the data.
  return BlurRows16(data, k, cb, engine, [&](Long y, Long x, Long n, const Single* v) {
    std::memcpy(data.Row(y) + x, v, static_cast<size_t>(n) * sizeof(Single));
  });
}

}  // namespace

FilterResult Average16(SingleArray2D& data, Integer radius, const FilterCallbacks& cb, DeconvEngine* engine) {
  if (radius < 1 || radius > 3) return BadRadius();
  return Blur16InPlace(data, BoxKernel(radius), cb, engine);
}

FilterResult GB16(SingleArray2D& data, Integer radius, const FilterCallbacks& cb, DeconvEngine* engine) {
  if (radius < 1 || radius > 3) return BadRadius();
  return Blur16InPlace(data, MakeGaussKernel(static_cast<Single>(radius)), cb, engine);
}

FilterResult UnsharpMask16(const SingleArray2D& copy, Integer radius, SingleArray2D& data, const FilterCallbacks& cb,
                           DeconvEngine* engine) {
  if (radius < 1 || radius > 3) return BadRadius();
  if (!Consistent(copy) || !Consistent(data) || copy.width != data.width || copy.height != data.height)
    return BadData();
  // GB16 of the data, whose values the copy holds, combined as each row
  // comes: the same values as blurring first and combining afterwards.
  return BlurRows16(copy, MakeGaussKernel(static_cast<Single>(radius)), cb, engine,
                    [&](Long y, Long x, Long n, const Single* v) { UnsharpRow(copy.Row(y) + x, v, n, data.Row(y) + x); });
}

namespace filter_detail {

FilterResult UnsharpMask16InPlace(SingleArray2D& data, Integer radius, const FilterCallbacks& cb,
                                  DeconvEngine* engine) {
  if (radius < 1 || radius > 3) return BadRadius();
  if (!Consistent(data)) return BadData();
  // The engine reads a source row for the last time before it hands over
  // any of its blurred values, and each value is handed over once: the
  // unfiltered value is still in place when its blur arrives, so the
  // combination needs no copy of the data.
  return BlurRows16(data, MakeGaussKernel(static_cast<Single>(radius)), cb, engine,
                    [&](Long y, Long x, Long n, const Single* v) { UnsharpRowInPlace(data.Row(y) + x, v, n); });
}

}  // namespace filter_detail

}  // namespace vt
