// FITS output: the 36 header cards, the 8-bit data block, the 16-bit layout
// with its normalisation into 0..32767, the rebuild of the slot's 8-bit
// picture after a 16-bit write, and the checked writing of a FITS file.
//
// Every FITS file the program writes is one 2880-byte block of 36 cards of
// 80 characters followed by the data block, zero-padded to whole 2880-byte
// blocks. Everything here takes and returns plain data; the routines named
// like the module's (BuildFitsHeader, Normalize16, ...) are core's.
#pragma once
#include <cstdint>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/file_io.h"
#include "pixels/numbers.h"
#include "pixels/single_array.h"

namespace vt {

constexpr int kFitsCardLength = 80;
constexpr int64_t kFitsBlockLength = 2880;
constexpr int kFitsCardsWritten = 36;
// Room for a source name in the source card, and for the user's comment.
constexpr int kFitsSourceNameLength = 52;
constexpr int kFitsCommentTextLength = 68;
// FitsComment: the comment in single quotes, padded with blanks.
constexpr int kFitsCommentLength = 70;

// --- header text -------------------------------------------------------------

// Text as it may stand in a header card: one byte per character, printable
// ASCII only. The input is read as UTF-8; each character (code point) gives
// one byte: printable ASCII stays, control characters (C0, DEL, C1; line
// breaks and tabs too) become blanks, every other character and every byte
// that is not valid UTF-8 becomes "?".
std::string CardText(std::string_view text);

// The value of the comment card from the text the user typed: "'...'" and
// 65 blanks when empty; else the first 68 characters in single quotes,
// padded with blanks. Always exactly 70 bytes of printable ASCII.
std::string MakeFitsComment(std::string_view typed);

// The 36 cards of a FITS file being written, each exactly 80 bytes.
// pixelType 1 gives BITPIX 8, 2 gives BITPIX 16; any other value leaves card
// 1 blank and returns false (*ok). Card 7 names originalFiles when it is not
// empty, else slotName (each cut at 52 characters); card 8 is
// "COMMENT = " + comment, made 80 bytes whatever comment holds.
std::vector<std::string> MakeFitsHeaderCards(int pixelType, int64_t width, int64_t height,
                                             std::string_view originalFiles,
                                             std::string_view slotName, std::string_view comment,
                                             bool* ok = nullptr);

// --- data blocks -------------------------------------------------------------

// The smallest multiple of 2880 that holds bytes bytes, 2880 at least.
int64_t FitsPaddedLength(int64_t bytes);
// Length of the 16-bit data block of a width x height image.
inline int64_t SixteenBitBlockLength(int64_t width, int64_t height) {
  return FitsPaddedLength(2 * width * height);
}

// The 8-bit data block: FITS row r is row height-1-r of the bottom-up pixel
// block (rows stride bytes apart), padding dropped, zero-filled to
// FitsPaddedLength(width * height). Bytes missing from a short pixel block
// count as 0. Sides beyond 32767 (no working bitmap has them) are refused:
// false, out empty. Throws std::bad_alloc when there is no memory for the
// block; the previous contents of out are released first either way.
inline constexpr int64_t kFitsSideLimit8 = 32767;
bool MakeFitsData8(const uint8_t* pixels, size_t pixelCount, int64_t width, int64_t height,
                   int64_t stride, std::vector<uint8_t>& out);

// One value of the 16-bit layout, high byte first: the value rounded half to
// even to a whole number n; n <= 0 gives 00 00, 1..65535 its big-endian
// form, above 65535 FF and n mod 256. NaN and -inf give 00 00; values from
// 2^31 up (and +inf) give FF 00, the rule's bytes for every such value.
inline void PackSixteenBitValue(Single v, uint8_t* out) {
  if (!(v > 0.5f)) {  // NaN, negatives, and everything that rounds to 0
    out[0] = out[1] = 0;
    return;
  }
  if (v >= 2147483648.0f) {
    out[0] = 255;
    out[1] = 0;
    return;
  }
  const int32_t n = static_cast<int32_t>(RoundHalfEven(v));
  out[0] = n > 65535 ? uint8_t{255} : static_cast<uint8_t>(n >> 8);
  out[1] = static_cast<uint8_t>(n & 255);
}

// Sets n bytes to 0, large blocks on several threads (a fresh buffer's
// pages are touched in parallel).
void ZeroBytes(uint8_t* p, size_t n);

// Packs count values into 2 * count bytes by PackSixteenBitValue.
void PackSixteenBitValues(const Single* values, size_t count, uint8_t* out);

// --- 16-bit normalisation and the picture after a 16-bit write ------------------

// Brings n values into 0..32767 by pixel type code, out[i] from in[i] (in
// may be out): integer data 0..32767 stay, integer data above are scaled by
// 32767 / max, integer data with negative values are shifted to 0 and
// compressed only when their range exceeds 32767, floating data always span
// 0..32767 (factor 1 when flat); other types are copied. mn and mx come in
// as the data's scanned range and go out as the range afterwards.
void NormalizeSixteenBit(Integer pixelType, const Single* in, Single* out, size_t n, Single& mn,
                         Single& mx);

// The 8-bit picture of data after a 16-bit write: the range, the gain
// (255 / range when min + 1 < max, else 1; a range whose difference
// overflows is stretched at half its values, see GreyStretch), the grey
// block (rows bottom row first, RowStrideOf(width) apart) and its grey-level
// counts.
struct SixteenBitPicture {
  int64_t width = 0, height = 0, stride = 0;
  std::vector<uint8_t> block;
  Single min = 0, max = 0, scale = 1;
  std::array<double, 256> counts{};
};
// nullopt when data does not hold width x height values or there is no
// memory for the block.
std::optional<SixteenBitPicture> MapSixteenBitPicture(const SingleArray2D& data);
// Writes pic's block into the working bitmap target, keeping its header
// when it is a sound 8-bit one (else greyTemplate's); the target stays as
// it was when the write fails. True on success.
bool RewriteWorkingPixels(const std::string& target, const std::string& greyTemplate,
                          const SixteenBitPicture& pic);

// A header dimension as a whole number: 0 for a value that is not positive,
// at most 2^31 - 1.
int64_t WholeSide(Single v);

// --- writing -------------------------------------------------------------------

// Writes a FITS file: the cards (80 bytes each, blank cards added up to a
// multiple of 36) and then data (zero bytes added up to a multiple of 2880),
// and nothing else. The file is written beside the target under a temporary
// name and renamed onto it, so an existing file is replaced whole, and on any
// failure it is left as it was. Returns "" on success, else a message naming
// the file and the reason.
std::string WriteFitsFileData(const std::string& path, const std::vector<std::string>& cards,
                              const std::vector<uint8_t>& data);
}  // namespace vt
