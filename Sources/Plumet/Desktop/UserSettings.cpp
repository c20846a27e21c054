#include "Desktop/UserSettings.hpp"

#include "Desktop/QtText.hpp"
#include "Platform/UserDefaults.hpp"

#include <QSettings>

namespace plumet {

namespace {

class SettingsFile {
  public:
    SettingsFile() : settings_(Desktop::fromPath(UserDefaults::file()), QSettings::IniFormat) {}
    ~SettingsFile() { settings_.sync(); }
    QSettings *operator->() { return &settings_; }

  private:
    QSettings settings_;
};

} // namespace

std::optional<std::string> UserSettings::string(std::string_view key) {
    QVariant value = SettingsFile()->value(Desktop::toQString(key));
    if (!value.isValid())
        return std::nullopt;
    return Desktop::toUTF8(value.toString());
}

void UserSettings::setString(std::string_view key, std::string_view value) {
    SettingsFile()->setValue(Desktop::toQString(key), Desktop::toQString(value));
}

void UserSettings::remove(std::string_view key) { SettingsFile()->remove(Desktop::toQString(key)); }

} // namespace plumet
