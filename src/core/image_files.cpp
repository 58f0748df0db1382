/*
 * Moves the results of the format readers into the ModVT globals and turns their failures into
 * return values, flags and message boxes. The globals also carry data from one call to the next:
 * ReadBitmapHeader leaves the PixelDataSize that ReadWorkingPixels reads by, ReadFitsHeader the
 * cards that ReadFitsData needs, and ReadFitsData the ImageData and PixelType behind
 * FindDisplayRange and MakeDisplayBitmap, so these chains run in that order. Routines that write a
 * working bitmap take its slot from OpenImageCount, which must already hold the slot meant.
 */
#include "core/image_files.h"

#include <utility>

#include "core/ModVT.h"
#include "core/memory_message.h"
#include "core/workfiles.h"
#include "formats/bitmap_input.h"
#include "formats/fits_input.h"
#include "formats/working_bitmap.h"
#include "platform/platform.h"

namespace vt {

void ShowFailure(const Failure& failure) {
  if (failure.text.empty()) return;
  platform::SetPointer(platform::Pointer::Default);
  platform::Message(failure.text, failure.caption);
}

void ShowFailures(const std::vector<Failure>& failures) {
  for (const Failure& f : failures) ShowFailure(f);
}

// True also for a silent refusal: the result says that there was a failure, not that a box
// appeared.
bool ShowIfFailed(const std::optional<Failure>& failure) {
  if (!failure) return false;
  ShowFailure(*failure);
  return true;
}

// --- working bitmaps -------------------------------------------------------------

void SplitLong(uint32_t value) { ModVT::LongBytes = LongBytesOf(value); }

void StoreBitmapHeader(const BitmapHeader& h) {
  ModVT::BmpFileSize = h.fileSize;
  ModVT::PixelDataOffset = h.pixelOffset;
  ModVT::ImageWidth = static_cast<Single>(h.width);
  ModVT::ImageHeight = static_cast<Single>(h.height);
  ModVT::PixelDataSize = h.pixelDataSize;
  // A height of 0, as a damaged header can give, yields 1 instead of a division by zero; 640 by
  // 480 yields about 1.33.
  ModVT::AspectRatio = ModVT::ImageHeight > 0 ? ModVT::ImageWidth / ModVT::ImageHeight : 1.0f;
  // From the Single width, as the windows see it.
  ModVT::RowStride = static_cast<Long>(RowStrideOf(static_cast<int64_t>(ModVT::ImageWidth)));
}

bool ReadBitmapHeader(const std::string& path) {
  const BitmapHeader h = ReadBitmapHeaderOf(path);
  // Stored before the verdict is returned, so a damaged file replaces the earlier values too.
  // ReadShownPicture is the road that leaves them alone.
  StoreBitmapHeader(h);
  return h.ok();
}

bool ReadWorkingPixels(const std::string& path) {
  // The old block goes before the new one is read: a failed read leaves no
  // block either way.
  std::vector<uint8_t>().swap(ModVT::PixelBytes);
  // The size comes from the last header stored, so no other file's header may be read between
  // ReadBitmapHeader and this call.
  WorkingPixels read = ReadWorkingPixelsOf(path, ModVT::PixelDataSize);
  // A damaged file or no memory for its block: an empty block, which every
  // reader of PixelBytes takes as no pixels.
  if (!read.damage.empty() || read.noMemory) return false;
  ModVT::PixelBytes = std::move(read.bytes);
  return read.complete;
}

std::optional<Failure> ReadShownPicture(const std::string& path, const std::string& imageName,
                                        std::string_view doing, std::string_view outcome) {
  const BitmapHeader h = ReadBitmapHeaderOf(path);
  if (!h.ok()) return DamagedWorkingFile(imageName, path, h.problem, outcome);
  WorkingPixels read = ReadWorkingPixelsOf(path, h.pixelDataSize);
  if (read.noMemory) return NoMemoryFailure(doing, imageName, outcome);
  if (!read.damage.empty()) return DamagedWorkingFile(imageName, path, read.damage, outcome);
  if (!read.complete) return DamagedWorkingFile(imageName, path, "the file cannot be read", outcome);
  // From here on nothing can refuse, so header and block change together. Until now both the old
  // and the new block were in memory, the price of keeping the old one when a read fails.
  StoreBitmapHeader(h);
  std::vector<uint8_t>().swap(ModVT::PixelBytes);
  ModVT::PixelBytes = std::move(read.bytes);
  return std::nullopt;
}

Failure DamagedWorkingFile(const std::string& imageName, const std::string& path,
                           const std::string& reason, std::string_view outcome) {
  std::string text = "The working copy " + path + " of \"" + imageName + "\" is damaged: " + reason + ".";
  if (!outcome.empty()) {
    text += ' ';
    text += outcome;
  }
  return Failure{std::move(text), "DATA SAVE ERROR"};
}

// --- the user's bitmaps --------------------------------------------------------------

namespace {

// A refused file: OpenFailed, and no file title.
void MarkRefused() {
  // ReadImageIntoNewSlot tests this flag after the reader returns. It needs its own copy of the
  // title for messages, because the shared one is emptied here.
  ModVT::OpenFailed = true;
  ModVT::CurrentFileTitle.clear();
}

// What a conversion leaves in the shared state: the block it built, and once
// it is written, the working bitmap's header values.
std::optional<Failure> StoreConversion(BitmapRead r) {
  // A conversion that stopped before building a block leaves PixelBytes and PixelDataSize as they
  // were.
  if (r.pixels) {
    ModVT::PixelBytes = std::move(*r.pixels);
    ModVT::PixelDataSize = static_cast<int64_t>(ModVT::PixelBytes.size());
  }
  ModVT::SourcePixelBytes.clear();
  ModVT::SourcePixelBytes.shrink_to_fit();
  // Relies on the PixelDataSize set from the block above: 307200 pixel bytes behind the 1078
  // header bytes make a file size of 308278. A block that was built but not written leaves these
  // three values alone.
  if (r.written) {
    ModVT::PixelDataOffset = kWorkingHeaderSize;
    ModVT::BmpFileSize = ModVT::PixelDataSize + kWorkingHeaderSize;
    ModVT::RowStride = static_cast<Long>(RowStrideOf(r.fields.width));
  }
  if (r.failure) MarkRefused();
  return std::move(r.failure);
}

}  // namespace

std::vector<Failure> CheckBitmapFormat(const std::string& path) {
  BitmapCheck c = CheckBitmapFile(path);
  ModVT::BmpInfoHeaderSize = static_cast<Single>(c.fields.infoSize);
  // Not every failed test sets OpenFailed, so a caller must also look at whether the returned list
  // is empty.
  if (c.refusesOpen) MarkRefused();
  return std::move(c.failures);
}

std::optional<Failure> OpenBitmap(const std::string& path) {
  BitmapRead r = ReadBitmapFile(path, DataFilePath(kGreyTemplateName), SlotFilePath(ModVT::OpenImageCount));
  // These are the values of the user's file. They go in before StoreConversion, which replaces
  // size and offset with those of the working bitmap once it is written; in the reverse order
  // PixelDataOffset would end as the source's, 54 say, instead of 1078.
  ModVT::BmpFileSize = r.fields.fileSize;
  ModVT::PixelDataOffset = r.fields.pixelOffset;
  ModVT::ImageWidth = static_cast<Single>(r.fields.width);
  ModVT::ImageHeight = static_cast<Single>(r.fields.Height());
  ModVT::BitsPerPixel = static_cast<Single>(r.fields.bitCount);
  // Taken out first, since r is moved from on the next line.
  const bool typed = r.typed;
  std::optional<Failure> failure = StoreConversion(std::move(r));
  if (typed) {
    ModVT::PixelType = 1;
    // PixelType is set whatever the count is; the slot's entry only when the count is a valid
    // index into SlotPixelType.
    if (ModVT::OpenImageCount >= 0 && ModVT::OpenImageCount < kSlotCount)
      ModVT::SlotPixelType[static_cast<size_t>(ModVT::OpenImageCount)] = 1;
  }
  return failure;
}

std::optional<Failure> ConvertGrayBitmap(const std::string& path) {
  return StoreConversion(
      ConvertGrayBitmapFile(path, DataFilePath(kGreyTemplateName), SlotFilePath(ModVT::OpenImageCount)));
}

std::optional<Failure> ConvertColorBitmap(const std::string& path) {
  return StoreConversion(
      ConvertColorBitmapFile(path, DataFilePath(kGreyTemplateName), SlotFilePath(ModVT::OpenImageCount)));
}

// --- FITS files -----------------------------------------------------------------------

std::optional<Failure> ReadFitsHeader(const std::string& path) {
  // The stored cards are replaced even when the header is refused. A message can come with a valid
  // header, so callers decide by FitsHeaderValid and not by whether something was returned.
  FitsHeaderRead r = ReadFitsHeaderCards(path);
  ModVT::FitsHeaderCards = std::move(r.cards);
  ModVT::FitsCardCount = r.cardCount;
  ModVT::FitsHeaderValid = r.valid;
  return std::move(r.message);
}

std::optional<Failure> ReadFitsData(const std::string& path) {
  FitsDataRead r =
      ReadFitsImage(path, ModVT::FitsHeaderCards, ModVT::FitsCardCount, std::move(ModVT::ImageData));
  // The array was moved into the reader, so it is put back before the failure branch can return;
  // otherwise a refusal would lose it.
  ModVT::ImageData = std::move(r.data);
  // Values the reader got to are stored even if it then failed, which can leave a mix of old and
  // new; OpenedImageState::GiveBack undoes that for the open road.
  if (r.pixelType) ModVT::PixelType = *r.pixelType;
  if (r.width) ModVT::ImageWidth = *r.width;
  if (r.height) ModVT::ImageHeight = *r.height;
  if (r.dataOffset) ModVT::PixelDataOffset = *r.dataOffset;
  if (r.failure) {
    ModVT::OpenFailed = true;
    return std::move(r.failure);
  }
  ModVT::FitsFileSizeText = std::move(r.fileSizeText);
  return std::nullopt;
}

void FindDisplayRange() {
  // ImageData and PixelType must belong to the same image, as after ReadFitsData or a restored
  // slot.
  const DisplayRange r = FindDisplayRangeOf(ModVT::ImageData, ModVT::PixelType);
  ModVT::DataMin = r.min;
  ModVT::DataMax = r.max;
  ModVT::DisplayScale = r.scale;
}

std::optional<Failure> MakeDisplayBitmap() {
  DisplayBitmapMade r = MakeDisplayBitmapOf(ModVT::ImageData, ModVT::PixelType, ModVT::ImageWidth,
                                            ModVT::ImageHeight, DataFilePath(kGreyTemplateName),
                                            SlotFilePath(ModVT::OpenImageCount), std::move(ModVT::PixelBytes));
  // The block's memory is the shared block's, given back whatever happened.
  ModVT::PixelBytes = std::move(r.pixels);
  // Without a range the three display values keep what an earlier image or FindDisplayRange left.
  if (r.range) {
    ModVT::DataMin = r.range->min;
    ModVT::DataMax = r.range->max;
    ModVT::DisplayScale = r.range->scale;
  }
  // Built and written are separate steps: when only the writing fails, stride and block size
  // already describe the new picture while offset and file size are still the earlier ones.
  if (r.built) {
    ModVT::RowStride = static_cast<Long>(r.stride);
    ModVT::PixelDataSize = static_cast<int64_t>(ModVT::PixelBytes.size());
  }
  if (r.written) {
    ModVT::PixelDataOffset = kWorkingHeaderSize;
    ModVT::BmpFileSize = ModVT::PixelDataSize + kWorkingHeaderSize;
  }
  if (r.failure) ModVT::OpenFailed = true;
  return std::move(r.failure);
}

void InitByteBits() {
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
  for (int i = 0; i < 256; ++i) ModVT::ByteBits[static_cast<size_t>(i)] = ByteToBits(static_cast<uint8_t>(i));
}

}  // namespace vt
