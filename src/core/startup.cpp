#include "core/startup.h"

#include "core/ModVT.h"
#include "core/workfiles.h"
#include "formats/fits_input.h"

namespace vt {

using namespace ModVT;

void SetStartValues(const std::string& appPath) {
  OpenImageCount = 0;
  OriginalFilesText.clear();
  WindowTop = 0;
  WindowLeft = 0;
  KeepWorkFiles = true;
  ResultPending = false;
  AppPath = appPath;
  AutoAdjustRadius = 5;
  AutoAdjustThreshold = 10;
  ScaleExponent = 1.0f;
  DeconvRadius = 3.0f;
  DeconvMode = -1;
  for (int i = 0; i < 8; ++i) BitValue[i] = static_cast<Integer>(1 << i);
  InitByteBits();
}

namespace {
Integer NumberSetting(const SettingsReader& read, const char* key, Integer fallback) {
  auto text = read(key);
  if (!text) return fallback;
  auto v = TextToInteger(*text);
  return v ? *v : fallback;
}
std::string TextSetting(const SettingsReader& read, const char* key, const char* fallback) {
  auto text = read(key);
  return text ? *text : std::string(fallback);
}
}  // namespace

void ReadStartupSettings(const SettingsReader& read) {
  DefaultDir = TextSetting(read, "DefaultDir", kDefaultFolder);
  MagMode = NumberSetting(read, "Mag", 1);
  RasterCycles = NumberSetting(read, "Raster", 5);
  FileTypeIndex = NumberSetting(read, "FileType", 2);
  PseudoColorScheme = NumberSetting(read, "PColor", 0);
  SaveDir = TextSetting(read, "SaveDir", kDefaultFolder);
}

void DeleteLeftoverWorkFiles() {
  if (WorkPath.empty()) return;
  for (int n = 0; n <= 9; ++n) {
    DeleteFile(SlotFilePath(n));
    DeleteFile(HoldFilePath(n));
  }
  for (const char* name : {"dummy.bmp", "temp.bmp", "hist1.bmp", "hist2.bmp"})
    DeleteFile(WorkFilePath(name));
}

void DeleteWindowWorkFiles() {
  if (WorkPath.empty()) return;
  if (!KeepWorkFiles) {
    for (int n = 0; n < OpenImageCount && n < kSlotCount; ++n) DeleteFile(SlotFilePath(n));
  }
  for (const char* name : {"temp.bmp", "expand.bmp", "dummy.bmp"}) DeleteFile(WorkFilePath(name));
}

}  // namespace vt
