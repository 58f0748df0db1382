/*
 * Combines two slots' images through a function the caller supplies, along two separate paths. The
 * 8-bit path works on local buffers and takes its sizes from the shared ImageWidth, ImageHeight
 * and RowStride, which must already describe both blocks. The 16-bit path runs through the shared
 * state instead, pointing CurrentSlot at each slot in turn and collecting ImageData after each
 * normalisation.
 */
#include "core/combine_slots.h"

#include <algorithm>
#include <array>
#include <climits>
#include <new>

#include "core/ModVT.h"
#include "core/fits_save.h"
#include "core/memory_message.h"
#include "core/workfiles.h"
#include "formats/file_io.h"
#include "formats/working_bitmap.h"

namespace vt {

std::optional<Failure> CombineSlotBlocks(int slot1, int slot2, int64_t n,
                                         const BlockCombination& combine) {
  const std::string result = ResultFilePath();
  auto saveError = [](std::string text) { return Failure{std::move(text), "DATA SAVE ERROR"}; };
  auto readBlock = [&](int slot, std::vector<uint8_t>& out) -> std::optional<Failure> {
    const std::string path = SlotFilePath(slot);
    // The reader checks the block against the file before it is asked for.
    if (n <= 0 || n > INT32_MAX)
      return saveError("The pixels of " + path + " could not be read whole, so nothing was combined.");
    WorkingPixels got = ReadWorkingPixelsOf(path, n);
    // Tested before ok(), so a shortage of memory gets its own message; slot indexes SlotNames
    // unchecked and must be 0 to 9.
    if (got.noMemory) return NoMemoryFailure("combine", ModVT::SlotNames[static_cast<size_t>(slot)]);
    if (!got.ok())
      return saveError("The pixels of " + path + " could not be read whole, so nothing was combined.");
    out = std::move(got.bytes);
    return std::nullopt;
  };
  std::vector<uint8_t> a, b;
  std::optional<Failure> err = readBlock(slot1, a);
  if (!err) err = readBlock(slot2, b);
  if (err) return err;
  if (!combine(a, b))
    return saveError("The two images could not be combined, so " + result + " was not written.");
  b = {};

  std::vector<uint8_t> header;
  if (LoadTemplate(DataFilePath(kGreyTemplateName), header) != TemplateStatus::Ok)
    return saveError(std::string("The bitmap template \"") + kGreyTemplateName +
                     "\" is missing or damaged, so " + result + " was not written.");
  // File size, image size, width and height, in this order.
  const int64_t image = static_cast<int64_t>(ModVT::ImageHeight) * ModVT::RowStride;
  // Positions count from 1, so 19 writes bytes 18 to 21. The image size includes row padding: 3
  // rows of stride 8 give 24, even at width 5.
  const HeaderField fields[] = {
      {3, static_cast<uint32_t>(image + kWorkingHeaderSize)},
      {35, static_cast<uint32_t>(image)},
      {19, static_cast<uint32_t>(ModVT::ImageWidth)},
      {23, static_cast<uint32_t>(ModVT::ImageHeight)},
  };
  for (const HeaderField& f : fields) {
    const std::array<uint8_t, 4> bytes = LongBytesOf(f.value);
    std::copy(bytes.begin(), bytes.end(), header.begin() + (f.position - 1));
  }
  const std::string written =
      WriteFileReplacing(result, {{header.data(), header.size()}, {a.data(), a.size()}});
  if (!written.empty()) {
    DeleteFile(result);
    return saveError(written);
  }
  // Handed over only after the write succeeded, so a failed write leaves the shared block as it
  // was.
  ModVT::PixelBytes = std::move(a);
  return std::nullopt;
}

bool CombineSlotsSixteenBit(int slot1, int slot2, const DataCombination& combine) {
  const Integer kept = ModVT::CurrentSlot;
  ModVT::CurrentSlot = static_cast<Integer>(slot1);
  Normalize16();
  // Taken out before the second Normalize16, which refills ImageData.
  SingleArray2D a = std::move(ModVT::ImageData);
  ModVT::CurrentSlot = static_cast<Integer>(slot2);
  Normalize16();
  SingleArray2D b = std::move(ModVT::ImageData);
  ModVT::ImageData = SingleArray2D{};
  // Restored before combine runs, so a refusal also returns with the caller's slot current.
  ModVT::CurrentSlot = kept;
  if (!combine(a, b, ModVT::ImageData)) return false;
  // Sized after combine, whose output sets the dimensions.
  SizeSixteenBitBuffer();
  PackSixteenBit();
  return true;
}

}  // namespace vt
