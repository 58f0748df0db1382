// Luminance scaling of full-depth data, for a 16-bit FITS save of the
// scaling window: the clip levels are carried from grey levels into data
// units and each scaling type has a form whose output spans the clip range
// in data units. The window's 16-bit save runs the program's four steps
// (normalise, size the block, this operation, pack) and calls this, while a
// scaling result is pending, as its own operation:
//
//   RunSixteenBitSave([&] {
//     if (ResultPending) ScaleSixteenBitInPlace(ImageData, settings, DataMin, DataMax);
//   });
//
// with DataMin and DataMax as the normalisation left them.
//
// Values of the operation, to the last bit:
//   L16, H16  (DataMax - DataMin) x clip / 255 + DataMin in double from the
//             single values, rounded once to single
//   S         H16 - L16 in double
//   t         v - L16 in single, 0 when negative
//   type 0    (v - L16) x G in double, one rounding, then 0 below 0, T above T
//   types 1-6 f(t) x G in double (Log, t^0.33, t^0.5, t x t, t x t x t,
//             t^e), cut at T, one rounding to single
//   type 7    g x v, then + L16, each in single, within 0..32767
// with the gain G and the top T of the type: S / f(S) and S when S >= 255,
// 255 / f(S) and 255 when 0 < S < 255 (type 1: 1 < S < 255; type 0 rounds
// 255 / S to single), else G = 1 and T = S.
#pragma once
#include <optional>

#include "enhance/ops/scaling.h"
#include "pixels/numbers.h"
#include "pixels/single_array.h"

namespace vt {

// Everything a scaling of full-depth data needs besides the values.
struct Scale16Plan {
  Integer type = 0;
  Single exponent = 1.0f;
  Single low16 = 0;   // L16
  Single high16 = 0;  // H16
  double span = 0;    // S
  double gain = 1;    // G of types 0 to 6
  double top = 0;     // T of types 0 to 6
  Single brightnessGain = 1;  // g of type 7: (255 - L) / (H - L)
};

// The plan for the window's settings and the normalised data's range.
// Nothing when CheckScaleSettings refuses the settings.
std::optional<Scale16Plan> PlanScale16(const ScaleSettings& s, Single dataMin, Single dataMax);

// One value through the plan. Every result lies within 0..32767, so the
// packed high byte never exceeds 127: a value that is not a number gives
// 0 (the packing writes 0 for it too), infinities follow the clips.
Single Scale16Value(Single v, const Scale16Plan& plan);

// dst[i] = Scale16Value(src[i], plan) for i < count, by the fast roads
// described below; src and dst may be the same buffer, otherwise they must
// not overlap.
void ScaleSixteenBitValues(const Single* src, Single* dst, size_t count, const Scale16Plan& plan);

// Scales every value of data (the whole values array) in place. Types 1 to
// 6 look whole values 0..32767 up in a table of the 32768 results (the same
// bits as computing them); other values, and types 0 and 7, are computed,
// types 1 to 6 eight at a time where the processor has AVX2 and FMA (see
// scaling16_vector.h; the same bits again). Large arrays are split over the
// program's thread pool. Returns false and leaves data as it was when the
// settings are refused.
bool ScaleSixteenBitInPlace(SingleArray2D& data, const ScaleSettings& s, Single dataMin, Single dataMax);

// The same into a new array; nothing when the settings are refused.
std::optional<SingleArray2D> ScaleSixteenBit(const SingleArray2D& data, const ScaleSettings& s,
                                             Single dataMin, Single dataMax);

}  // namespace vt
