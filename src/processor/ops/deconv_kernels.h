// The deconvolution's row kernels: the two passes of the blur, the update
// rules and the error sum, each over one row (or one strip of a row) of
// padded Single values. The engine and its scheduling call them; each one
// computes every pixel exactly as the plain rules do, whichever clone (AVX2
// or the default) the processor gets.
#pragma once
#include <cstdint>

#include "pixels/numbers.h"

namespace vt::deconv_detail {

constexpr Long kVF = 8;         // floats in one vector of the kernels
constexpr Long kBlock = 64;     // pixels of one blur block; rows are padded to it
constexpr Long kStdPixels = 16; // pixels of one Standard-rule group
constexpr double kSinBracket = 0x1p-44;

// The bracket of the runs that start now (kSinBracket unless a test set another).
double CurrentSinBracket();

inline Long RoundUp(Long v, Long m) { return (v + m - 1) / m * m; }

// Row pass: out(x) = sum over i of ext(x + i) x g(i), i in order, for x in
// [0, n), n a multiple of kBlock; ext holds the row with R replicated
// values before it and after it. gs holds every g(i) kVF times over.
void RowKernel(const float* ext, float* out, Long n, const float* gs, Long taps);

// Column pass: out(x) = (sum over i of rows[i][x] x g(i)) / e, clipped to
// 0..255 if asked, for x in [x0, x1), a multiple of kBlock long.
void ColKernel(const float* const* rows, Long taps, const float* gs, float e, bool clip, Long x0, Long x1,
               float* out);

// Largest value above 0 of v[0..n), 0 when there is none.
float MaxAboveZero(const float* v, Long n);

// 8-bit rows to Singles and back (truncating), n a multiple of kBlock.
void BytesToFloats(const uint8_t* p, float* f, Long n);
void FloatsToBytes(const float* f, uint8_t* p, Long n);

// The update of n pixels of a row, n a multiple of kStdPixels: from the
// blurred values b, the original O and the current values cur, the new
// values out and the squared residuals sq. standard chooses the Standard
// rule (weight sin(b x 1.57 / D), D == 0 giving weight 0) over Deep-Sky.
// Returns how many pixels needed the library's sin. UpdateRow8 limits to
// 0..255 and rounds half to even; UpdateRow16 limits to 0..32767.
int64_t UpdateRow8(const float* b, const float* O, const float* cur, float* out, float* sq, Long n, bool standard,
                   double D, double bracket);
int64_t UpdateRow16(const float* b, const float* O, const float* cur, float* out, float* sq, Long n,
                    bool standard, double D, double bracket);

// sq = (O - b)^2 for n values, n a multiple of kVF.
void ResidualSquares(const float* b, const float* O, float* sq, Long n);

// E + s[0] + s[1] + ... + s[n-1], one single-precision addition after the other.
Single SumRow(Single E, const float* s, Long n);

}  // namespace vt::deconv_detail
