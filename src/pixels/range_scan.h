// The range scan every full-depth routine uses: the smallest and the largest
// value of an array, found as one plain loop would find them.
#pragma once
#include <cstddef>

#include "pixels/numbers.h"

namespace vt {

// Start values of every range scan, a little inside the float range (not
// FLT_MAX); an array without a value that counts leaves them as they are.
constexpr Single kScanStartMin = 3.4028E+38f;
constexpr Single kScanStartMax = -3.4028E+38f;

// Which values take part. NaN never does. The display mapping of an opened
// file leaves infinities out as well; the saves and the slot loads count
// them.
enum class ScanValues { All, FiniteOnly };

// From the start values, in order, a value greater than mx becomes mx and a
// value less than mn becomes mn, so the first of equal extremes wins (which
// decides the sign of a zero). The array is scanned in parallel parts, but
// the result is exactly that of the loop from the first value to the last.
void ScanRange(const Single* values, size_t n, Single& mn, Single& mx,
               ScanValues which = ScanValues::All);

}  // namespace vt
