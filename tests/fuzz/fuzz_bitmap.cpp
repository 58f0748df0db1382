// Fuzz target of the bitmap reader: any bytes, taken as a user's .bmp file,
// go through the format check and the open exactly as the Open command runs
// them. Besides the sanitizers' findings, an open that succeeds must leave a
// consistent working bitmap and pixel block, and a refused one none at all.
#include <cstddef>
#include <cstdint>

#include "core/ModVT.h"
#include "core/image_files.h"
#include "core/workfiles.h"
#include "formats/bitmap_input.h"
#include "formats/working_bitmap.h"
#include "support.h"

using namespace vt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::Workspace& ws = fuzz::TheWorkspace();
  ws.Reset();
  const std::string path = ws.WriteInput(data, size, "input.bmp");
  const std::string slotFile = SlotFilePath(0);
  DeleteFile(slotFile);

  ModVT::CurrentFileTitle = "input.bmp";
  if (CheckBitmapFormat(path).empty()) {
    const std::optional<Failure> refused = OpenBitmap(path);
    VT_FUZZ_CHECK(refused.has_value() == ModVT::OpenFailed);
    VT_FUZZ_CHECK(!refused || !refused->text.empty());
    if (ModVT::OpenFailed) {
      VT_FUZZ_CHECK(!FileExists(slotFile));
      VT_FUZZ_CHECK(ModVT::CurrentFileTitle.empty());
    } else {
      const int64_t w = static_cast<int64_t>(ModVT::ImageWidth);
      const int64_t h = static_cast<int64_t>(ModVT::ImageHeight);
      VT_FUZZ_CHECK(w >= 1 && w <= kBitmapSideLimit && h >= 1 && h <= kBitmapSideLimit);
      VT_FUZZ_CHECK(ModVT::PixelDataOffset == kWorkingHeaderSize);
      VT_FUZZ_CHECK(ModVT::PixelDataSize == static_cast<int64_t>(ModVT::PixelBytes.size()));
      VT_FUZZ_CHECK(ModVT::PixelDataSize >= h * RowStrideOf(w));
      VT_FUZZ_CHECK(ModVT::BmpFileSize == ModVT::PixelDataSize + kWorkingHeaderSize);
      VT_FUZZ_CHECK(FileLength(slotFile) == ModVT::BmpFileSize);
      VT_FUZZ_CHECK(ModVT::PixelType == 1 && ModVT::SlotPixelType[0] == 1);
      // The working bitmap reads back with the same header values.
      VT_FUZZ_CHECK(ReadBitmapHeader(slotFile));
      VT_FUZZ_CHECK(static_cast<int64_t>(ModVT::ImageWidth) == w);
      VT_FUZZ_CHECK(static_cast<int64_t>(ModVT::ImageHeight) == h);
    }
  }
  DeleteFile(slotFile);
  return 0;
}
