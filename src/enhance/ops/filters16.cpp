#include "enhance/ops/filters16.h"

#include "enhance/ops/filter16_common.h"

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
  // None of the others needs a copy of the whole array (nor its page
  // faults and traffic): the neighbourhood forms read their neighbours
  // through small windows of their own, and the unsharp mask combines each
  // value as its blur arrives.
  if (mode == 1) return Median16InPlace(data, radius, cb);
  if (mode == 4) return Sharpen16InPlace(radius, dataMax, data, cb);
  if (mode == 6) return ReduceGrain16InPlace(data, cb);
  return UnsharpMask16InPlace(data, radius, cb, engine);
}

}  // namespace vt
