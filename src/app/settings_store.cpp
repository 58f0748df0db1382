/*
 * Reads and writes single settings as text through a short-lived QSettings object, under keys of
 * the form section/name. ReadStartupSettings is handed ReadSetting as its lookup function.
 */
#include "app/settings_store.h"

#include <QSettings>
#include <memory>

#include "core/ModVT.h"
#include "core/startup.h"

namespace vt {

namespace {
// Opened for each use, so the store always follows QSettings::setPath.
std::unique_ptr<QSettings> Store() {
  return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, kSettingsApp,
                                     kSettingsApp);
}
QString Key(const std::string& key) {
  return QString(kSettingsSection) + "/" + QString::fromStdString(key);
}
}  // namespace

std::optional<std::string> ReadSetting(const std::string& key) {
  auto s = Store();
  QVariant v = s->value(Key(key));
  // A key that was never stored gives nullopt, while one stored as empty text gives an empty
  // string.
  if (!v.isValid()) return std::nullopt;
  return v.toString().toStdString();
}

void WriteSetting(const std::string& key, const std::string& text) {
  auto s = Store();
  s->setValue(Key(key), QString::fromStdString(text));
  // Written out now, so a failure later in the run cannot lose the value.
  s->sync();
}

void ReadSettingsFromStore() { ReadStartupSettings(ReadSetting); }

void WriteFolderSettings() {
  WriteSetting("DefaultDir", ModVT::DefaultDir);
  WriteSetting("SaveDir", ModVT::SaveDir);
}

}  // namespace vt
