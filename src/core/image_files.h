// The readers and writers of src/formats, as the shared module uses them:
// each routine runs the reader on the module's paths (the data folder's
// templates, the working folder's slot files), stores what it returns in
// the shared state under the module's names (OpenFailed, PixelBytes,
// ImageWidth, ...) and hands the refusal back for the window to show with
// ShowFailure. Nothing here shows a message itself.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/outcome.h"
#include "formats/working_bitmap.h"

namespace vt {

// Shows a refusal the way every message of the readers is shown: the
// screen's pointer back to the default, then a message box with an OK
// button. A Failure with an empty text is a silent refusal: nothing shown.
void ShowFailure(const Failure& failure);
void ShowFailures(const std::vector<Failure>& failures);
// Shows the failure when there is one; returns whether there was one.
bool ShowIfFailed(const std::optional<Failure>& failure);

// --- working bitmaps -------------------------------------------------------------

// Fills ModVT::LongBytes with the four little-endian bytes of value.
void SplitLong(uint32_t value);
// Reads the header fields of a (working) bitmap and sets BmpFileSize,
// PixelDataOffset, ImageWidth, ImageHeight, PixelDataSize, AspectRatio and
// RowStride. Returns false when the file is missing or damaged (a size its
// header claims that the file cannot hold): the fields then hold what was
// read, a missing byte counting as 0, and no reader allocates from them
// (ReadWorkingPixels checks the file again).
bool ReadBitmapHeader(const std::string& path);
// The same values from a header already read.
void StoreBitmapHeader(const BitmapHeader& header);
// Reads a working bitmap's pixel block (PixelDataSize bytes from offset
// 1078) into PixelBytes after ReadBitmapHeader; false, with PixelBytes
// empty, when the file is damaged, holds fewer bytes or there is no memory
// for them.
bool ReadWorkingPixels(const std::string& path);

// The picture on show read for a save: the header values and pixel block of
// the working file path, stored only when both are there whole. Otherwise
// nothing is changed and the refusal names the image (imageName, its name
// in the list) and, for a damaged file, the file: for no memory,
// NoMemoryFailure(doing, imageName, outcome).
std::optional<Failure> ReadShownPicture(const std::string& path, const std::string& imageName,
                                        std::string_view doing = "save",
                                        std::string_view outcome = "The file was not written.");
// "The working copy <path> of "<image>" is damaged: <reason>. <outcome>"
Failure DamagedWorkingFile(const std::string& imageName, const std::string& path,
                           const std::string& reason, std::string_view outcome);

// --- the user's bitmaps --------------------------------------------------------------

// The format check: sets BmpInfoHeaderSize; a failed info-header or
// compression test sets OpenFailed and empties CurrentFileTitle. Returns
// every failed test's refusal in order, empty when the file passes.
std::vector<Failure> CheckBitmapFormat(const std::string& path);
// Reads the header into BmpFileSize, PixelDataOffset, ImageWidth,
// ImageHeight and BitsPerPixel, applies the limits and writes the working
// bitmap of slot OpenImageCount (PixelBytes, PixelDataSize, RowStride and
// the working header values then describe it); sets PixelType and
// SlotPixelType(OpenImageCount) to 1 once the bit count is looked at. A
// refusal sets OpenFailed, empties CurrentFileTitle and is returned.
std::optional<Failure> OpenBitmap(const std::string& path);
// The two conversions OpenBitmap calls after it has read the header.
std::optional<Failure> ConvertGrayBitmap(const std::string& path);
std::optional<Failure> ConvertColorBitmap(const std::string& path);

// --- FITS files -----------------------------------------------------------------------

// Fills FitsHeaderCards (up to END), FitsCardCount and FitsHeaderValid.
// Returns the message to show: the refusal when FitsHeaderValid is false,
// or the warning of a card 0 without a capital T.
std::optional<Failure> ReadFitsHeader(const std::string& path);
// Reads the keywords of FitsHeaderCards and the data into ImageData; sets
// PixelType, ImageWidth, ImageHeight, PixelDataOffset (1-based position of
// the first data byte) and FitsFileSizeText as far as the reader got. A
// refusal sets OpenFailed and is returned (a silent one has an empty text).
std::optional<Failure> ReadFitsData(const std::string& path);
// DataMin, DataMax and DisplayScale from ImageData and PixelType.
void FindDisplayRange();
// Maps ImageData onto grey levels and writes slot OpenImageCount's working
// bitmap from "gr_8.bm_"; sets RowStride, PixelBytes, PixelDataSize,
// PixelDataOffset (1078) and BmpFileSize, and for the stretched types
// DataMin, DataMax and DisplayScale. A refusal sets OpenFailed and is returned.
std::optional<Failure> MakeDisplayBitmap();
// Fills ModVT::ByteBits with ByteToBits(0..255).
void InitByteBits();

}  // namespace vt
