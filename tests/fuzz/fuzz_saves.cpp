// Fuzz target of the readers the saves use: any bytes, taken as the working
// bitmap of the image on show, go through the size check, the header
// reader, the read of the picture for a save, the grey-level count and the
// 8-bit FITS data block, and the copy of the file for a bitmap save. It runs
// with a small allocation limit (fuzz_saves.options): the inputs are a few
// KiB, so any allocation of a size a damaged header claims ends the run.
// Besides the sanitizers' findings, a file that passes the check must give
// consistent sizes everywhere, and one that does not must be refused by
// every reader without a trace in the shared state or the target file.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/ModVT.h"
#include "core/fits_save.h"
#include "core/histogram.h"
#include "core/image_files.h"
#include "core/save_target.h"
#include "core/workfiles.h"
#include "formats/bitmap_input.h"
#include "formats/fits_output.h"
#include "formats/picture_rows.h"
#include "formats/working_bitmap.h"
#include "support.h"

using namespace vt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::Workspace& ws = fuzz::TheWorkspace();
  ws.Reset();
  const std::string path = ws.WriteInput(data, size, "0temp.bmp");
  const std::string target = ws.File("saved.bmp");
  DeleteFile(target);

  const CheckedBitmap checked = CheckBitmapSizes(path);
  const BitmapHeader header = ReadBitmapHeaderOf(path);
  VT_FUZZ_CHECK(checked.ok() == header.ok());
  VT_FUZZ_CHECK(header.problem == checked.problem);
  // A picture takes a top-down file too, and checks its palette besides.
  const bool pictureSizes = CheckBitmapSizes(path, BitmapUse::Picture).ok();
  VT_FUZZ_CHECK(!checked.ok() || pictureSizes);
  VT_FUZZ_CHECK(!ReadPictureLayout(path).ok() || pictureSizes);
  if (checked.ok()) {
    VT_FUZZ_CHECK(checked.width >= 1 && checked.width <= 32767);
    VT_FUZZ_CHECK(checked.height >= 1 && checked.height <= 32767);
    VT_FUZZ_CHECK(checked.pixelOffset >= 54 && checked.fileSize <= static_cast<int64_t>(size));
    VT_FUZZ_CHECK(checked.fileSize - checked.pixelOffset >= checked.rowBytes * checked.height);
    VT_FUZZ_CHECK(header.width == checked.width && header.height == checked.height);
  }

  // The read for a save: stored whole, or nothing changed.
  // The image on show before: 3 x 2 pixels.
  BitmapHeader shown;
  shown.width = 3;
  shown.height = 2;
  shown.pixelDataSize = 8;
  StoreBitmapHeader(shown);
  const std::vector<uint8_t> before = {1, 2, 3, 0, 4, 5, 6, 0};
  ModVT::PixelBytes = before;
  const std::optional<Failure> refused = ReadShownPicture(path, "input");
  const bool blockThere = checked.ok() && kWorkingHeaderSize + header.pixelDataSize <= static_cast<int64_t>(size);
  VT_FUZZ_CHECK(refused.has_value() == !blockThere);
  if (refused) {
    VT_FUZZ_CHECK(!refused->text.empty());
    VT_FUZZ_CHECK(ModVT::PixelBytes == before);
    VT_FUZZ_CHECK(ModVT::ImageWidth == 3 && ModVT::ImageHeight == 2 && ModVT::PixelDataSize == 8);
  } else {
    VT_FUZZ_CHECK(static_cast<int64_t>(ModVT::PixelBytes.size()) == header.pixelDataSize);
    VT_FUZZ_CHECK(static_cast<int64_t>(ModVT::ImageWidth) == header.width);
    const int64_t w = header.width, h = header.height;
    // Every pixel of the rows is counted once, the padding never.
    HistogramCounts counts{};
    CountGreyLevels(ModVT::PixelBytes.data(), ModVT::PixelBytes.size(), w, h, ModVT::RowStride, counts);
    double total = 0;
    for (double c : counts) total += c;
    VT_FUZZ_CHECK(total == static_cast<double>(w * h));
    // The 8-bit FITS block of the picture, as the save builds it.
    ModVT::PixelType = 1;
    VT_FUZZ_CHECK(BuildFitsHeader());
    VT_FUZZ_CHECK(static_cast<int64_t>(ModVT::FitsDataBuffer.size()) == FitsPaddedLength(w * h));
    VT_FUZZ_CHECK(ModVT::FitsHeaderCards.size() == 36);
    TakeEightBitData();
    VT_FUZZ_CHECK(ModVT::ImageData.width == w && ModVT::ImageData.height == h);
  }
  // Sides a damaged header gives are refused by the block builder itself.
  std::vector<uint8_t> block(7, 1);
  const BitmapFields raw = ParseBitmapFields(data, size);
  if (int64_t{raw.width} > kFitsSideLimit8 || int64_t{raw.heightRaw} > kFitsSideLimit8) {
    VT_FUZZ_CHECK(!MakeFitsData8(data, size, raw.width, raw.heightRaw, RowStrideOf(raw.width), block));
    VT_FUZZ_CHECK(block.empty());
  }

  // The bitmap save's copy: the whole file when it is sound, else nothing.
  const bool copied = CopyBitmapFile(path, target, "input");
  VT_FUZZ_CHECK(copied == (checked.ok() && static_cast<int64_t>(size) >= kWorkingHeaderSize));
  VT_FUZZ_CHECK(FileExists(target) == copied);
  if (copied) VT_FUZZ_CHECK(FileLength(target) == static_cast<int64_t>(size));
  DeleteFile(target);
  return 0;
}
