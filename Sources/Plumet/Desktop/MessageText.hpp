#pragma once

#include <QString>

#include <string>
#include <string_view>
#include <vector>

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

// One part of a message as an alert lays it out: prose, or a line of a file
// the message quotes with a pointer line under it, "^" under a column, which
// points right only in a fixed-pitch font and on a line that does not wrap.
struct MessagePart {
    QString text;
    bool quote = false;

    bool operator==(const MessagePart &) const = default;
};

// The message's parts, as the book's YAML reader describes a fault: a line
// ending in ":", the quoted line, then blanks and "^". The reader writes
// them as the command-line tool prints them too (a tab under each tab, no
// pointer under nothing); the parts only keep the two lines apart from the
// prose, to be shown as they stand.
std::vector<MessagePart> messageParts(const QString &message);

// Names as a sentence lists them: "French", "French and German", "French,
// German and Spanish".
std::string listed(const std::vector<std::string> &names);

inline constexpr int messageLines = 24;
inline constexpr int lineCharacters = 400;
inline constexpr int wordCharacters = 100;

} // namespace plumet::Desktop
