// The user's settings store: QSettings in the user scope, application
// "Tandry_2", group "Startup", every value as decimal text.
#pragma once
#include <optional>
#include <string>

namespace vt {

std::optional<std::string> ReadSetting(const std::string& key);
void WriteSetting(const std::string& key, const std::string& text);
// Start-up's read of the six settings from the store.
void ReadSettingsFromStore();
// A main window's unload: "DefaultDir" then "SaveDir".
void WriteFolderSettings();

}  // namespace vt
