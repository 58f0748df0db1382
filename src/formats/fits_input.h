// FITS input and the display mapping.
//
// The open road reads the header cards, then (when they are valid) the
// keywords and the data, then (when those were taken) maps the data onto
// 0..255 and writes the new slot's working bitmap. Each step returns what it
// read and its refusal as values; nothing here shows a message or knows the
// shared state, and no exception leaves these routines.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <optional>
#include <string_view>
#include <vector>

#include "formats/outcome.h"
#include "pixels/single_array.h"

#include "pixels/numbers.h"

namespace vt {

// --- reading ------------------------------------------------------------------

// The header cards up to END (within the first 1000 cards). valid is false
// when there is no END card (cards then holds the 1001 cards read) or card 0
// does not begin "SIMPLE"; message is that refusal, or the warning for a
// card 0 without a capital T (valid stays true).
struct FitsHeaderRead {
  std::vector<std::string> cards;
  Integer cardCount = 0;
  bool valid = false;
  std::optional<Failure> message;
};
FitsHeaderRead ReadFitsHeaderCards(const std::string& path);

// What the keywords and the data gave. Each value is set once the reader got
// to it, also when it refused the file afterwards (a file refused for its
// third axis has already given its width and height). data is the buffer
// passed in, filled with the image when the read succeeded and left as it
// was when the reader refused the file before reading. A refusal with an
// empty text is one without a message (no BITPIX card).
struct FitsDataRead {
  std::optional<Integer> pixelType;
  std::optional<Single> width, height;
  std::optional<int64_t> dataOffset;  // 1-based position of the first data byte
  SingleArray2D data;
  std::string fileSizeText;
  std::optional<Failure> failure;
};
// Reads BITPIX, NAXIS, NAXIS1..3, BSCALE, BZERO from the cards (cardCount
// of them up to END) and the data from path into buffer.
FitsDataRead ReadFitsImage(const std::string& path, const std::vector<std::string>& cards,
                           Integer cardCount, SingleArray2D buffer = {});

// --- display mapping --------------------------------------------------------------

// scale is the gain of the mapping (grey levels per unit of data); halved
// marks a range whose difference overflows single precision, mapped at half
// its values (see GreyStretch).
struct DisplayRange {
  Single min = 0, max = 0, scale = 1;
  bool halved = false;
};
// The range of the data and the gain of the mapping onto 0..255 by pixel type:
// integer data (2, 4) are stretched when their range is 255 or more, floating
// data (-4) whenever they are not flat; the range of finite values counts.
DisplayRange FindDisplayRangeOf(const SingleArray2D& data, Integer pixelType);

// The grey working block of the data (rows bottom row first, RowStrideOf(width)
// apart) and its working bitmap, written to target from the grey template.
// range is set for the types that are stretched (2, 4, -4); pixels and
// stride once the block was built (in the buffer passed in, whose memory it
// reuses; the buffer comes back untouched when the block was not built);
// written once the file holds it.
struct DisplayBitmapMade {
  std::optional<DisplayRange> range;
  bool built = false;
  int64_t stride = 0;
  std::vector<uint8_t> pixels;
  bool written = false;
  std::optional<Failure> failure;
};
DisplayBitmapMade MakeDisplayBitmapOf(const SingleArray2D& data, Integer pixelType, Single width,
                                      Single height, const std::string& templatePath,
                                      const std::string& target, std::vector<uint8_t> buffer = {});

// --- bit texts -------------------------------------------------------------

// The 8-character binary text of b, most significant bit first.
std::string ByteToBits(uint8_t b);
// The first 8 characters of s read as binary ("1" counts, anything else is 0).
Integer BitsToByte(std::string_view s);
// The IEEE 754 single-precision value of a 32-character binary text
// (sign, 8 exponent bits, 23 fraction bits). An all-ones exponent gives
// infinity or NaN as IEEE 754 has them.
Single BitsToSingle(std::string_view s);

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
