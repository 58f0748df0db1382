// The FITS header builder, the 16-bit normalisation and packing, the
// picture rebuilt after a 16-bit write and the write of a FITS file, on the
// shared state (FitsHeaderCards, FitsDataBuffer, ImageData, PixelType, ...).
// The formats they write are formats/fits_output.h's.
#pragma once
#include <functional>
#include <string>

#include "formats/fits_output.h"
#include "pixels/numbers.h"

namespace vt {

// Fills FitsHeaderCards (36 cards) from PixelType, ImageWidth, ImageHeight,
// OriginalFilesText, SlotNames(CurrentSlot) and FitsComment; for PixelType 1
// also FitsDataBuffer from PixelBytes and FitsFileSizeText. Returns false
// when PixelType is neither 1 nor 2 (no BITPIX card then) or, for PixelType
// 1, when the sides are beyond any working bitmap's (no cards then). Throws
// std::bad_alloc when there is no memory for the data block.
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
// The same with an operation that can fail (a filter without memory for its
// buffers): when it returns false nothing is packed, FitsDataBuffer stays
// zero and false is returned, so the save writes no file.
bool TryRunSixteenBitSave(const std::function<bool()>& operation);

// Rebuilds the current slot's 8-bit picture from ImageData after a 16-bit
// write: PixelBytes, RowStride, DataMin, DataMax, DisplayScale, LumHistogram
// (LogHistogram cleared), and the pixel block of the slot's working bitmap
// (its header, palette included, is kept). Returns false (and
// changes nothing) when ImageData does not have ImageWidth x ImageHeight
// values or there is no current slot; false also when the file could not be
// written (the old working bitmap then stays).
bool RefreshDisplayBitmap();

// ImageData = the 8-bit values of FitsDataBuffer as ImageWidth x
// ImageHeight single values (the data a slot keeps after an 8-bit write).
// Throws std::bad_alloc when there is no memory for them; ImageData is then
// as it was.
void TakeEightBitData();

// After a FITS write: FitsHeaderCards cut to its first 10 cards and
// StoreSlot(slot). Without the memory for the slot's copies the slot
// becomes an 8-bit image without full-depth data, and the refusal naming it
// (SlotNames[slot]) is shown; the file stays written.
void StoreSavedSlot(int slot);

// Writes FitsHeaderCards and FitsDataBuffer as the FITS file path; "" on
// success, else the message naming the file and the reason.
std::string WriteFitsFileData(const std::string& path);

}  // namespace vt
