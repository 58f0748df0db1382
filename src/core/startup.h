// Start-up of the shared module: start values, the six settings, and the
// deletion of working files a previous run may have left.
#pragma once
#include <functional>
#include <optional>
#include <string>

namespace vt {

// Settings keys and defaults (application "Tandry_2", section "Startup").
inline constexpr const char* kSettingsApp = "Tandry_2";
inline constexpr const char* kSettingsSection = "Startup";
inline constexpr const char* kDefaultFolder = "C:\\My Documents";

// Steps 3 to 7 of start-up: the shared state's start values and bit tables.
// appPath is the program's own folder (no trailing separator).
void SetStartValues(const std::string& appPath);

// Reads the six settings in their order through read(key), which gives the
// stored text or nullopt when the key is absent. A number that is not a
// number in the 16-bit range gives the key's default.
using SettingsReader = std::function<std::optional<std::string>(const std::string& key)>;
void ReadStartupSettings(const SettingsReader& read);

// Deletes n"temp.bmp" and n"hold.bmp" for n = 0..9, then "dummy.bmp",
// "temp.bmp", "hist1.bmp", "hist2.bmp" in the working folder; every failure
// is skipped. "expand.bmp" is left alone.
void DeleteLeftoverWorkFiles();

// The working files a main window's unload deletes: the slots' bitmaps when
// KeepWorkFiles is false, then "temp.bmp", "expand.bmp", "dummy.bmp".
void DeleteWindowWorkFiles();

}  // namespace vt
