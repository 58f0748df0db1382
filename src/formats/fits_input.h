// FITS input and the display mapping.
//
// The open road calls ReadFitsHeader, then (when FitsHeaderValid) ReadFitsData,
// then (when !OpenFailed) MakeDisplayBitmap, which maps the full-depth data
// onto 0..255 and writes the working bitmap of slot OpenImageCount.
// Every refusal shows its message (pointer reset to the default first) and is
// reported through FitsHeaderValid or OpenFailed; no exception leaves these
// routines.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pixels/numbers.h"

namespace vt {

// --- the module routines (work on the shared state) ------------------------

// Reads the header cards up to END (within the first 1000 cards) into
// FitsHeaderCards, sets FitsCardCount and FitsHeaderValid, checks SIMPLE.
void ReadFitsHeader(const std::string& path);
// Reads BITPIX, NAXIS, NAXIS1..3, BSCALE, BZERO from FitsHeaderCards and the
// data into ImageData; sets PixelType, ImageWidth, ImageHeight,
// PixelDataOffset (1-based position of the first data byte) and
// FitsFileSizeText. A refusal sets OpenFailed.
void ReadFitsData(const std::string& path);
// DataMin, DataMax and DisplayScale from ImageData and PixelType.
void FindDisplayRange();
// Maps ImageData onto grey levels and writes slot OpenImageCount's working
// bitmap from "gr_8.bm_"; sets RowStride, PixelBytes, PixelDataSize,
// PixelDataOffset (1078) and BmpFileSize.
void MakeDisplayBitmap();

// --- bit texts -------------------------------------------------------------

// The 8-character binary text of b, most significant bit first.
std::string ByteToBits(uint8_t b);
// The first 8 characters of s read as binary ("1" counts, anything else is 0).
Integer BitsToByte(std::string_view s);
// The IEEE 754 single-precision value of a 32-character binary text
// (sign, 8 exponent bits, 23 fraction bits). An all-ones exponent gives
// infinity or NaN as IEEE 754 has them.
Single BitsToSingle(std::string_view s);
// Fills ModVT::ByteBits with ByteToBits(0..255).
void InitByteBits();

// --- pure decoding ---------------------------------------------------------

// Bytes per value of a BITPIX (8, 16, 32, -32), 0 for any other.
int FitsBytesPerValue(int bitpix);

// Decodes count big-endian values of the given BITPIX from raw into physical
// values BZERO + BSCALE x stored value, exactly as the single-precision rules
// have them (BITPIX 32 worked in double and rounded to single). Returns the
// number of results that are not finite (NaN or infinity: the undefined
// pixels of floating-point data, or an overflow of the scaling).
size_t DecodeFitsValues(int bitpix, const uint8_t* raw, size_t count, Single bscale,
                        Single bzero, Single* out);

}  // namespace vt
