// The vector form of the 16-bit scaling of types 1 to 6, for processors with
// AVX2 and FMA: eight values at a time, the same bits as one value after the
// other (see scaling16.h for the values).
//
// Square and cube are the plain products in double, lane by lane, so their
// bits follow directly. The logarithm and the powers cannot be had bit for
// bit from the C library eight at a time, so the vector form brackets them:
// it works out f(t) x G to about 2^-41 of its value (far closer than the
// library's own error matters), widens that by 2^-35 of the value on both
// sides, and takes the result only when both ends of the bracket give the
// same single-precision value through the cut at T and the clip to
// 0..32767. Those steps never decrease, so the library's value, which lies
// in the bracket, gives that result too. The rare value whose bracket
// straddles a rounding boundary (about one in a thousand), and every value
// outside the range the bracket is worked out for, is computed one at a time
// by the plain form.
#pragma once
#include <cstdint>

#include "enhance/ops/scaling16.h"

namespace vt::scale16 {

// The plain form of one value of types 1 to 6 (Scale16Value).
using PlainValue = Single (*)(Single v, const Scale16Plan& plan);

// True when the vector form runs here: the processor has AVX2 and FMA and
// the form has not been turned off.
bool VectorFormOn();

// Turns the vector form off (tests check the plain roads on the same
// machine) or back on where the processor has it.
void SetVectorForm(bool on);

// dst[i] = plain(src[i], plan) for i < n, plan.type within 1..6, by the
// vector form (VectorFormOn() must be true). With a table of the 32768
// results of the whole values 0..32767, runs of eight whole values are
// looked up. src and dst may be the same buffer.
void VectorShapedRange(const Single* src, Single* dst, int64_t n, const Scale16Plan& plan,
                       const Single* table, PlainValue plain);

}  // namespace vt::scale16
