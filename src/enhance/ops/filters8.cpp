/*
 * Picks one filter by number and returns that filter's result as it stands; any other number ends
 * in a plain copy.
 */
#include "enhance/ops/filters8.h"

#include <new>

#include "enhance/ops/average8.h"
#include "enhance/ops/eq_vect.h"
#include "enhance/ops/gauss_blur.h"
#include "enhance/ops/median8.h"
#include "enhance/ops/merge.h"
#include "enhance/ops/sav_gol.h"
#include "enhance/ops/sharpen.h"
#include "enhance/ops/filter_rows.h"

namespace vt {

FilterResult RunFilter8(Integer mode, Integer radius, const PixelBlock& in, PixelBlock& out,
                        const FilterCallbacks& cb) {
  switch (mode) {
    case 0: return EqVect(in, out, cb);
    case 1: return Median8(in, radius, out, cb);
    case 2: return Average8(in, radius, out, cb);
    case 3: return GaussBlur(in, radius, out, cb);
    case 4: return Filter(in, radius, out, cb);
    case 5: return UnsharpMask8(in, radius, out, cb);
    case 6: return Sav_Gol(in, out, cb);
    default: break;
  }
  FilterResult res;
  try {
    // Mode 7 or -1 lands here; if both references name one block, it already holds the result.
    if (&in != &out) out = in;
  } catch (const std::bad_alloc&) {
    return filter_detail::NoMemory();
  }
  // This path never uses cb, so it reports no progress and cannot end as Cancelled.
  res.outcome = FilterOutcome::Done;
  return res;
}

}  // namespace vt
