/*
 * Gives the shared ModVT state its starting values, fills part of it from stored settings and
 * clears scratch bitmaps from the working folder. Both delete functions build their paths on
 * ModVT::WorkPath, so the folder has to be chosen before they run; with an empty path they do
 * nothing. DeleteWindowWorkFiles also depends on OpenImageCount and KeepWorkFiles, which
 * SetStartValues sets to 0 and true.
 */
#include "core/startup.h"

#include "core/ModVT.h"
#include "core/workfiles.h"
#include "core/image_files.h"
#include "formats/fits_input.h"

namespace vt {

void SetStartValues(const std::string& appPath) {
  ModVT::OpenImageCount = 0;
  ModVT::OriginalFilesText.clear();
  ModVT::WindowTop = 0;
  ModVT::WindowLeft = 0;
  ModVT::KeepWorkFiles = true;
  ModVT::ResultPending = false;
  ModVT::AppPath = appPath;
  ModVT::AutoAdjustRadius = 5;
  ModVT::AutoAdjustThreshold = 10;
  ModVT::ScaleExponent = 1.0f;
  ModVT::DeconvRadius = 3.0f;
  ModVT::DeconvMode = -1;
  // One bit per entry: 1, 2, 4 and so on up to 128 for i = 7.
  for (int i = 0; i < 8; ++i) ModVT::BitValue[i] = static_cast<Integer>(1 << i);
  InitByteBits();
}

namespace {
Integer NumberSetting(const SettingsReader& read, const char* key, Integer fallback) {
  auto text = read(key);
  if (!text) return fallback;
  auto v = TextToInteger(*text);
  // The optional is tested, not the number, so a stored 0 is kept and does not turn into the
  // fallback.
  return v ? *v : fallback;
}
std::string TextSetting(const SettingsReader& read, const char* key, const char* fallback) {
  auto text = read(key);
  return text ? *text : std::string(fallback);
}
}  // namespace

void ReadStartupSettings(const SettingsReader& read) {
  ModVT::DefaultDir = TextSetting(read, "DefaultDir", kDefaultFolder);
  ModVT::MagMode = NumberSetting(read, "Mag", 1);
  ModVT::RasterCycles = NumberSetting(read, "Raster", 5);
  ModVT::FileTypeIndex = NumberSetting(read, "FileType", 2);
  ModVT::PseudoColorScheme = NumberSetting(read, "PColor", 0);
  ModVT::SaveDir = TextSetting(read, "SaveDir", kDefaultFolder);
}

void DeleteLeftoverWorkFiles() {
  if (ModVT::WorkPath.empty()) return;
  // Goes through all ten numbers without asking OpenImageCount, which says nothing about files
  // left by an earlier run.
  for (int n = 0; n <= 9; ++n) {
    DeleteFile(SlotFilePath(n));
    DeleteFile(HoldFilePath(n));
  }
  for (const char* name : {kEffectFile, kResultFile, kHistogramFiles[0], kHistogramFiles[1]})
    DeleteFile(WorkFilePath(name));
  // Results that were being made when the program ended.
  for (const char* name : {kEffectFile, kResultFile, kEnlargementFile}) DeleteFile(StagedWorkFilePath(name));
}

void DeleteWindowWorkFiles() {
  if (ModVT::WorkPath.empty()) return;
  if (!ModVT::KeepWorkFiles) {
    // The lower limit wins: three open images delete the files of slots 0 to 2, and a larger count
    // still stops at kSlotCount.
    for (int n = 0; n < ModVT::OpenImageCount && n < kSlotCount; ++n) DeleteFile(SlotFilePath(n));
  }
  for (const char* name : {kResultFile, kEnlargementFile, kEffectFile}) {
    DeleteFile(WorkFilePath(name));
    DeleteFile(StagedWorkFilePath(name));
  }
}

}  // namespace vt
