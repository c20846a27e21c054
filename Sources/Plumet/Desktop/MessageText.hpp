#pragma once

#include <QString>

#include <string_view>

namespace plumet::Desktop {

// An error's description as a window or an alert shows it: at most
// `messageLines` lines, each of at most `lineCharacters` characters, and no
// run of characters without a space longer than `wordCharacters`, each cut
// where it is too long and marked with "…" (a long word in its middle, so
// that both ends of a path show). A label would take gigabytes and
// minutes to lay out a message of hundreds of kilobytes, and a long word
// sets the least width of a label that wraps, and with it of its window.
QString boundedMessage(std::string_view utf8);
QString boundedMessage(const QString &text);

inline constexpr int messageLines = 24;
inline constexpr int lineCharacters = 400;
inline constexpr int wordCharacters = 100;

} // namespace plumet::Desktop
