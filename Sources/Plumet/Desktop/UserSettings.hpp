#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The author's settings as the application reads and writes them: QSettings
// in INI form on the very file the library reads ("talewick/settings.ini"
// under the settings folder, $XDG_CONFIG_HOME or ~/.config), so a value the
// application writes is what the library and twik see. Every call opens the
// file afresh and a write reaches the disk before the call returns. When
// something other than a regular file of at most a megabyte stands there (a
// FIFO, a huge file), the application runs with the default settings and
// leaves it alone, which it says once on standard error. GUI thread.
namespace plumet::UserSettings {

std::optional<std::string> string(std::string_view key);
void setString(std::string_view key, std::string_view value);
void remove(std::string_view key);

// A list of texts under one key (Qt's INI list form); empty when missing.
std::vector<std::string> strings(std::string_view key);
void setStrings(std::string_view key, const std::vector<std::string> &values);

} // namespace plumet::UserSettings
