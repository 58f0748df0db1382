#include "enhance/ops/filters16.h"

#include "enhance/ops/filter16_common.h"
#include "pixels/fresh_buffer.h"

namespace vt {

FilterResult ReapplyFilter16(SingleArray2D& data, Integer mode, Integer radius, Single dataMax,
                             const FilterCallbacks& cb, DeconvEngine* engine) {
  using namespace filter_detail;
  if (mode < 0 || mode > 6) return Done();
  if (!Consistent(data)) return BadData();
  if (mode != 0 && mode != 6 && (radius < 1 || radius > 3)) return BadRadius();
  if (mode == 0) return EqMat(data, cb);
  if (mode == 2) return Average16(data, radius, cb, engine);
  if (mode == 3) return GB16(data, radius, cb, engine);
  // These read their neighbours through small windows of their own and so
  // need no copy of the whole array (nor its page faults and traffic).
  if (mode == 1) return Median16InPlace(data, radius, cb);
  if (mode == 4) return Sharpen16InPlace(radius, dataMax, data, cb);
  if (mode == 6) return ReduceGrain16InPlace(data, cb);
  // The neighbourhood forms read the unfiltered values from a copy.
  // Sized with huge pages where the system allows them and copied on all
  // threads: a plain copy would fault in its pages on one.
  SingleArray2D copy;
  try {
    ResizeFresh(copy.values, data.values.size());
  } catch (const std::bad_alloc&) {
    return NoMemory();
  }
  copy.width = data.width;
  copy.height = data.height;
  const int64_t rowBytes = static_cast<int64_t>(data.width) * static_cast<int64_t>(sizeof(Single));
  ParallelFor(data.height, RowsFor(rowBytes), [&](int64_t b, int64_t e) {
    for (int64_t y = b; y < e; ++y)
      std::memcpy(copy.Row(static_cast<Long>(y)), data.Row(static_cast<Long>(y)), static_cast<size_t>(rowBytes));
  });
  return UnsharpMask16(copy, radius, data, cb, engine);
}

}  // namespace vt
