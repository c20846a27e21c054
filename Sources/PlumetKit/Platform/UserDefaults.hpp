#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace plumet {

// The author's settings, shared by the library, twik and the desktop app: one
// small INI file, "talewick/settings.ini" under $XDG_CONFIG_HOME (an absolute
// one), else under ~/.config. The desktop app reads and writes the same file
// (Qt's INI settings format); the library only reads it, fresh on every call,
// so a change made meanwhile is seen at once.
//
// The format: "key=value" lines; blank lines and lines starting with ";" or
// "#" are skipped; keys outside any section and in "[General]" are taken as
// they stand, keys in another section "[name]" become "name/key". Blanks
// around keys and values are dropped. Values are read as Qt writes them:
// double quotes group text and are dropped, backslash escapes (\" \\ \n \t
// \r, \x and hexadecimal digits, ...) are read back wherever they stand.
namespace UserDefaults {

// The settings file's path (it may not exist).
std::filesystem::path file();

// The text value under `key`; absent when the file or the key is missing.
std::optional<std::string> string(std::string_view key);

// Every key and value of an INI text, as read above.
std::map<std::string, std::string, std::less<>> parse(std::string_view text);

} // namespace UserDefaults

} // namespace plumet
