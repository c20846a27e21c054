#include "Desktop/UserSettings.hpp"

#include "Desktop/QtText.hpp"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <optional>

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

// A few keys and the recent books take a few kilobytes.
constexpr qint64 maxSettingsBytes = qint64(1) << 20;

// Settings are read from a regular file of sensible size only, or from none
// yet: opening a FIFO waits for a writer for ever, and a huge file takes
// seconds and gigabytes to read. Anything else at that path leaves the
// application with its default settings, said once on standard error, and
// is never written over: it is the author's to look at.
bool isUsable(const QString &file) {
    QFileInfo info(file);
    if (!info.exists() && !info.isSymLink())
        return true;
    if (info.isFile() && info.size() <= maxSettingsBytes)
        return true;
    static bool told = false;
    if (!told) {
        qWarning("Talewick: the settings file %s is not a regular file of at most 1 MB; "
                 "starting with the default settings, and changes to them are not kept",
                 qPrintable(file));
        told = true;
    }
    return false;
}

// The settings file, opened afresh; none when it is not usable.
class SettingsFile {
  public:
    SettingsFile() {
        QString file = settingsFile();
        if (isUsable(file))
            settings_.emplace(file, QSettings::IniFormat);
    }
    ~SettingsFile() {
        if (settings_)
            settings_->sync();
    }
    explicit operator bool() const { return settings_.has_value(); }
    QSettings *operator->() { return &*settings_; }

  private:
    std::optional<QSettings> settings_;
};

} // namespace

// The value under the key; invalid when absent or when the file is not usable.
static QVariant valueOf(std::string_view key) {
    SettingsFile settings;
    return settings ? settings->value(Desktop::toQString(key)) : QVariant();
}

static void store(std::string_view key, const QVariant &value) {
    if (SettingsFile settings; settings)
        settings->setValue(Desktop::toQString(key), value);
}

std::optional<std::string> UserSettings::string(std::string_view key) {
    QVariant value = valueOf(key);
    if (!value.isValid())
        return std::nullopt;
    return Desktop::toUTF8(value.toString());
}

void UserSettings::setString(std::string_view key, std::string_view value) {
    store(key, Desktop::toQString(value));
}

void UserSettings::remove(std::string_view key) {
    if (SettingsFile settings; settings)
        settings->remove(Desktop::toQString(key));
}

std::vector<std::string> UserSettings::strings(std::string_view key) {
    std::vector<std::string> values;
    for (const QString &value : valueOf(key).toStringList())
        values.push_back(Desktop::toUTF8(value));
    return values;
}

void UserSettings::setStrings(std::string_view key, const std::vector<std::string> &values) {
    QStringList list;
    for (const std::string &value : values)
        list.append(Desktop::toQString(value));
    store(key, list);
}

} // namespace plumet
