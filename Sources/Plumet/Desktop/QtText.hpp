#pragma once

#include <QString>

#include <filesystem>
#include <string>
#include <string_view>

// The edge between the library's text (UTF-8 in std::string, paths as the
// file system's bytes) and Qt's (QString). Views convert here and nowhere else.
namespace plumet::Desktop {

QString toQString(std::string_view utf8);
std::string toUTF8(const QString &text);

// File paths as Qt names files (UTF-8); a path whose bytes are not UTF-8
// does not survive the way through a QString.
QString fromPath(const std::filesystem::path &path);
std::filesystem::path toPath(const QString &path);

// A tooltip that shows `text` as typed. Qt reads a tooltip that looks like
// markup as markup: a version message or a file name holding "<b>" would
// lose it, so such a text is escaped (keeping its spaces and line breaks).
QString plainToolTip(const QString &text);

} // namespace plumet::Desktop
