// The flat-field constant k of the image combiner: multiplier #2 over the
// mean level of image #2.
#pragma once
#include <cstdint>
#include <span>

#include "pixels/numbers.h"
#include "pixels/single_array.h"

namespace vt {

// The 8-bit constant over the N bytes of image #2's block, padding included:
// the mean is the exact sum of the bytes divided by N, the quotient rounded
// once to single precision; k = m2 / mean in single precision when the mean
// is above 0, else 1 (also for an empty block). A running single-precision
// sum would stop counting exactly past 2^24 and give a large flat image a
// visibly wrong mean; the exact sum gives the same bits as that running sum
// wherever the running sum is still exact.
Single FlatFieldConstant8(std::span<const uint8_t> b, Single m2);

// The 16-bit constant over the width x height values of image #2's
// normalised full-depth data: one double-precision sum of the values, rows
// first, in storage order; when it is above 0 the mean is sum / (W x H) in
// double precision and k = m2 / mean rounded to single precision, else 1.
// When every value is a whole number of magnitude up to 2^24 (and there are
// fewer than 2^29 values) every partial sum is exact, so the sum is taken in
// parallel pieces with the same bits; otherwise it runs in order.
Single FlatFieldConstant16(const SingleArray2D& b, Single m2);

namespace flat_field_detail {
// num / den rounded once to single precision, halves to even (den > 0,
// num < 2^40, den < 2^40).
Single SingleQuotient(uint64_t num, uint64_t den);
}  // namespace flat_field_detail

}  // namespace vt
