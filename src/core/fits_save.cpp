#include "core/fits_save.h"

#include <algorithm>
#include <utility>

#include "core/ModVT.h"
#include "core/image_files.h"
#include "core/memory_message.h"
#include "core/slots.h"
#include "core/workfiles.h"
#include "formats/working_bitmap.h"
#include "pixels/fresh_buffer.h"
#include "pixels/range_scan.h"

namespace vt {

bool BuildFitsHeader() {
  const int64_t w = WholeSide(ModVT::ImageWidth), h = WholeSide(ModVT::ImageHeight);
  if (ModVT::PixelType == 1) {
    if (!MakeFitsData8(ModVT::PixelBytes.data(), ModVT::PixelBytes.size(), w, h, ModVT::RowStride,
                       ModVT::FitsDataBuffer))
      return false;
    ModVT::FitsFileSizeText =
        DecimalText(static_cast<long long>(ModVT::FitsDataBuffer.size()) + kFitsBlockLength);
  }
  std::string_view slotName;
  if (ModVT::CurrentSlot >= 0 && ModVT::CurrentSlot < kSlotCount) slotName = ModVT::SlotNames[ModVT::CurrentSlot];
  bool ok = false;
  ModVT::FitsHeaderCards = MakeFitsHeaderCards(ModVT::PixelType, w, h, ModVT::OriginalFilesText, slotName,
                                               ModVT::FitsComment, &ok);
  return ok;
}

void Normalize16() {
  const int slot = ModVT::CurrentSlot;
  if (slot < 0 || slot >= kSlotCount) {
    // No slot to load: nothing to write.
    ModVT::ImageData.Clear();
    ModVT::PixelType = 0;
    ModVT::DataMin = kScanStartMin;
    ModVT::DataMax = kScanStartMax;
    return;
  }
  // Load the slot's data and rescale it in one pass over the copy, the same
  // values as loading the copy first and rescaling it in place.
  const SingleArray2D& src = ModVT::SlotData[slot];
  Single mn, mx;
  ScanRange(src.values.data(), src.values.size(), mn, mx);
  ModVT::PixelType = ModVT::SlotPixelType[slot];
  // ImageData may share the slot's block: it takes a fresh one of its own,
  // neither copied nor zero-filled, as every value is written below. Sized
  // before the dimensions are set, so a lack of memory leaves no array
  // whose dimensions and values disagree.
  SingleArray2D& out = ModVT::ImageData;
  out.values.ResizeForOverwrite(src.values.size());
  out.width = src.width;
  out.height = src.height;
  NormalizeSixteenBit(ModVT::PixelType, src.values.data(), out.values.data(), src.values.size(), mn, mx);
  ModVT::DataMin = mn;
  ModVT::DataMax = mx;
}

void Normalize16Slot(Integer slot) {
  SingleArray2D& data = ModVT::ImageData;
  Single mn, mx;
  ScanRange(data.values.data(), data.values.size(), mn, mx);
  const Integer type = (slot >= 0 && slot < kSlotCount) ? ModVT::SlotPixelType[slot] : Integer{0};
  NormalizeSixteenBit(type, data.values.data(), data.values.data(), data.values.size(), mn, mx);
  ModVT::DataMin = mn;
  ModVT::DataMax = mx;
}

void SizeSixteenBitBuffer() {
  const SingleArray2D& data = ModVT::ImageData;
  const int64_t n = SixteenBitBlockLength(std::max<Long>(data.width, 0), std::max<Long>(data.height, 0));
  ResizeFresh(ModVT::FitsDataBuffer, static_cast<size_t>(n));
  ZeroBytes(ModVT::FitsDataBuffer.data(), ModVT::FitsDataBuffer.size());
  ModVT::FitsFileSizeText = DecimalText(n + kFitsBlockLength);
}

void PackSixteenBit() {
  const SingleArray2D& data = ModVT::ImageData;
  std::vector<uint8_t>& buffer = ModVT::FitsDataBuffer;
  const int64_t w = std::max<Long>(data.width, 0), h = std::max<Long>(data.height, 0);
  const size_t count = std::min(data.values.size(), static_cast<size_t>(w * h));
  const int64_t n = SixteenBitBlockLength(w, h);
  // Lengths are compared, not shapes: a quarter turn from 300 x 200 to 200 x 300 keeps the buffer.
  // Its 60000 values take 120000 bytes of a 120960-byte block, leaving 960 zeros at the end.
  if (static_cast<int64_t>(buffer.size()) != n) {
    SizeSixteenBitBuffer();
  } else {
    // The unused end stays zero even when an earlier pack filled more.
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(2 * count), buffer.end(), 0);
  }
  PackSixteenBitValues(data.values.data(), count, buffer.data());
}

void RunSixteenBitSave(const std::function<void()>& operation) {
  Normalize16();
  SizeSixteenBitBuffer();
  // The operation sees values already normalised, and may change the size of ImageData because
  // packing checks the length again.
  if (operation) operation();
  PackSixteenBit();
}

bool TryRunSixteenBitSave(const std::function<bool()>& operation) {
  Normalize16();
  SizeSixteenBitBuffer();
  if (operation && !operation()) return false;
  PackSixteenBit();
  return true;
}

bool RefreshDisplayBitmap() {
  const int slot = ModVT::CurrentSlot;
  if (slot < 0 || slot >= kSlotCount) return false;
  const int64_t w = WholeSide(ModVT::ImageWidth), h = WholeSide(ModVT::ImageHeight);
  const SingleArray2D& data = ModVT::ImageData;
  if (w != data.width || h != data.height) return false;
  // Without the memory for the new block the old picture simply stays.
  std::optional<SixteenBitPicture> pic = MapSixteenBitPicture(data);
  if (!pic) return false;
  // The file is written before any shared value changes, so a failed write leaves the old picture
  // both on disk and in memory.
  if (!RewriteWorkingPixels(SlotFilePath(slot), DataFilePath(kGreyTemplateName), *pic)) return false;
  ModVT::PixelBytes = std::move(pic->block);
  ModVT::RowStride = static_cast<Long>(pic->stride);
  ModVT::DataMin = pic->min;
  ModVT::DataMax = pic->max;
  ModVT::DisplayScale = pic->scale;
  ModVT::LumHistogram = pic->counts;
  // The old logarithms no longer match the new counts; UpdateHistogramScale fills them again
  // without a recount.
  ModVT::LogHistogram = {};
  return true;
}

void TakeEightBitData() {
  const Long w = static_cast<Long>(WholeSide(ModVT::ImageWidth));
  const Long h = static_cast<Long>(WholeSide(ModVT::ImageHeight));
  const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
  SingleArray2D data;
  ResizeFresh(data.values, n);
  data.width = w;
  data.height = h;
  const size_t have = std::min(n, ModVT::FitsDataBuffer.size());
  // One writable pointer for the whole loop (each writable access checks
  // whether the block is shared).
  Single* out = data.values.data();
  const uint8_t* in = ModVT::FitsDataBuffer.data();
  for (size_t i = 0; i < have; ++i) out[i] = in[i];
  ModVT::ImageData = std::move(data);
}

void StoreSavedSlot(int slot) {
  ModVT::FitsHeaderCards.resize(10);
  if (slot < 0 || slot >= kSlotCount || StoreSlot(slot)) return;
  // The file is written whatever happens here. Without the memory for the
  // copies the slot cannot keep the data written, and the data it holds
  // may no longer be its picture's: it becomes an 8-bit image.
  ModVT::SlotPixelType[slot] = 1;
  ModVT::SlotData[slot].Clear();
  ModVT::SlotHeaders[slot].clear();
  ModVT::SlotFileSizes[slot].clear();
  ShowFailure(NoMemoryFailure("keep the saved data of", ModVT::SlotNames[slot],
                              "The file was written; the image is kept at 8 bits."));
}

std::string WriteFitsFileData(const std::string& path) {
  return WriteFitsFileData(path, ModVT::FitsHeaderCards, ModVT::FitsDataBuffer);
}

}  // namespace vt
