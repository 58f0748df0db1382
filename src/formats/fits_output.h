// FITS output: the 36 header cards, the 8-bit data block, the 16-bit layout
// with its normalisation into 0..32767, the rebuild of the slot's 8-bit
// picture after a 16-bit write, and the checked writing of a FITS file.
//
// Every FITS file the program writes is one 2880-byte block of 36 cards of
// 80 characters followed by the data block, zero-padded to whole 2880-byte
// blocks. The pure functions take and return plain data; the routines named
// like the module's (BuildFitsHeader, Normalize16, ...) work on ModVT.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ModVT.h"
#include "pixels/numbers.h"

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
// count as 0.
void MakeFitsData8(const uint8_t* pixels, size_t pixelCount, int64_t width, int64_t height,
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

// Packs count values into 2 * count bytes by PackSixteenBitValue.
void PackSixteenBitValues(const Single* values, size_t count, uint8_t* out);

// --- the module's routines (work on ModVT) -----------------------------------

// Fills FitsHeaderCards (36 cards) from PixelType, ImageWidth, ImageHeight,
// OriginalFilesText, SlotNames(CurrentSlot) and FitsComment; for PixelType 1
// also FitsDataBuffer from PixelBytes and FitsFileSizeText. Returns false
// when PixelType is neither 1 nor 2 (no BITPIX card then).
bool BuildFitsHeader();

// ImageData = the current slot's full-depth data brought into 0..32767 by
// SlotPixelType(CurrentSlot); sets PixelType to that code, DataMin, DataMax.
void Normalize16();
// The same rescaling on the ImageData the caller has loaded, by
// SlotPixelType(slot); DataMin and DataMax found by scanning it first;
// PixelType unchanged.
void Normalize16Slot(Integer slot);

// Sizes FitsDataBuffer (all zero) for the 16-bit block of ImageData's
// dimensions and sets FitsFileSizeText.
void SizeSixteenBitBuffer();
// Packs every value of ImageData into FitsDataBuffer, rows in ImageData
// order. Sizes the buffer again first when ImageData's dimensions no longer
// match it (an operation that changed the image size).
void PackSixteenBit();
// The four steps of a 16-bit save: Normalize16, size the block, the window's
// own operation on ImageData (may be empty), pack.
void RunSixteenBitSave(const std::function<void()>& operation);

// Rebuilds the current slot's 8-bit picture from ImageData after a 16-bit
// write: PixelBytes, RowStride, DataMin, DataMax, DisplayScale, LumHistogram
// (LogHistogram cleared), and the pixel block of the slot's working bitmap
// (its header, palette included, is kept). Returns false (and
// changes nothing) when ImageData does not have ImageWidth x ImageHeight
// values or there is no current slot; false also when the file could not be
// written (the old working bitmap then stays).
bool RefreshDisplayBitmap();

// --- writing -------------------------------------------------------------------

// A piece of a file being written.
struct ByteSpan {
  const uint8_t* data;
  size_t size;
};

// Writes a file from its parts, in order, and nothing else. The file is
// written beside the target under a temporary name and renamed onto it, so
// an existing file is replaced whole (a longer one leaves no tail), and on
// any failure it is left as it was. A symbolic link is written through.
// Returns "" on success, else a message naming the file and the reason.
std::string WriteFileReplacing(const std::string& path, const std::vector<ByteSpan>& parts);

// Writes a FITS file: the cards (80 bytes each, blank cards added up to a
// multiple of 36) and then data (zero bytes added up to a multiple of 2880),
// and nothing else. The file is written beside the target under a temporary
// name and renamed onto it, so an existing file is replaced whole, and on any
// failure it is left as it was. Returns "" on success, else a message naming
// the file and the reason.
std::string WriteFitsFileData(const std::string& path, const std::vector<std::string>& cards,
                              const std::vector<uint8_t>& data);
// The same with FitsHeaderCards and FitsDataBuffer.
std::string WriteFitsFileData(const std::string& path);

}  // namespace vt
