/*
 * Puts the shared variables back to their start values by direct assignment, leaving AppPath and
 * WorkPath as they are.
 */
#include "core/ModVT.h"

namespace vt::ModVT {

// The start values that are not zero, such as DeconvMode = -1 and KeepWorkFiles = true, repeat the
// initialisers in ModVT.h, so a change to one must be made in both. Start-up acquires a working
// folder only when WorkPath is empty, so a path kept here is used again.
void ResetState() {
  OpenImageCount = 0;
  CurrentSlot = 0;
  CurrentImageName.clear();
  for (int i = 0; i < kSlotCount; ++i) {
    SlotNames[i].clear();
    SlotPixelType[i] = 0;
    SlotFileSizes[i].clear();
    SlotHeaders[i].clear();
    SlotData[i].Clear();
  }
  // clear() drops the contents but keeps the vector's capacity.
  PixelBytes.clear();
  ImageWidth = ImageHeight = 0;
  RowStride = 0;
  PixelDataOffset = BmpFileSize = PixelDataSize = 0;
  AspectRatio = 1;
  LongBytes = {};
  SourcePixelBytes.clear();
  BitsPerPixel = BmpInfoHeaderSize = 0;
  ImageData.Clear();
  DataMin = DataMax = DisplayScale = 0;
  PixelType = 0;
  FitsHeaderCards.clear();
  FitsCardCount = 0;
  FitsHeaderValid = false;
  FitsComment.clear();
  OriginalFilesText.clear();
  FitsFileSizeText.clear();
  FitsDataBuffer.clear();
  BitValue = {};
  for (auto& s : ByteBits) s.clear();
  DefaultDir.clear();
  SaveDir.clear();
  FileTypeIndex = MagMode = RasterCycles = PseudoColorScheme = 0;
  ScaleExponent = 1.0f;
  DeconvRadius = 3.0f;
  DeconvMode = -1;
  AutoAdjustRadius = 5;
  AutoAdjustThreshold = 10;
  AutoAdjustOn = false;
  DeconvCancel = false;
  DeconvRowCount = 0;
  OpenFilePath.clear();
  CurrentFileTitle.clear();
  OpenFailed = false;
  WindowLeft = WindowTop = 0;
  ResultPending = false;
  KeepWorkFiles = true;
  LumHistogram = {};
  LogHistogram = {};
  HistDecades = 0;
  PrintScaled = false;
  PrintReduction = PrintOffsetX = PrintOffsetY = 0;
  CursorX = CursorY = 0;
  ProfileX.clear();
  ProfileY.clear();
}

}  // namespace vt::ModVT
