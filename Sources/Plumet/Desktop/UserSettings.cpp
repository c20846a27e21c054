#include "Desktop/UserSettings.hpp"

#include "Desktop/QtText.hpp"

#include <QDir>
#include <QSettings>

namespace plumet {

namespace {

// The library's rule for its settings file (XDG_CONFIG_HOME when it is an
// absolute path, else ~/.config, then "talewick/settings.ini"); the tests
// check that the library reads what is written here.
QString settingsFile() {
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!QDir::isAbsolutePath(config))
        config = QDir::homePath() + "/.config";
    return config + "/talewick/settings.ini";
}

class SettingsFile {
  public:
    SettingsFile() : settings_(settingsFile(), QSettings::IniFormat) {}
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

std::vector<std::string> UserSettings::strings(std::string_view key) {
    std::vector<std::string> values;
    for (const QString &value : SettingsFile()->value(Desktop::toQString(key)).toStringList())
        values.push_back(Desktop::toUTF8(value));
    return values;
}

void UserSettings::setStrings(std::string_view key, const std::vector<std::string> &values) {
    QStringList list;
    for (const std::string &value : values)
        list.append(Desktop::toQString(value));
    SettingsFile()->setValue(Desktop::toQString(key), list);
}

} // namespace plumet
