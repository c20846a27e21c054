/*
 * Bounds the text of messages and splits it up for display. boundedMessage works on UTF-8,
 * grapheme by grapheme, and caps the number of lines, the characters on each line and the
 * characters in each word, marking every cut with an ellipsis. messageParts separates prose from
 * quoted lines that a caret line points into. listed joins names into an English list.
 */
#include "Desktop/MessageText.hpp"

#include "Desktop/QtText.hpp"

#include "Base/Unicode.hpp"

#include <QStringList>

#include <string>
#include <vector>

namespace plumet {

static constexpr std::string_view ellipsis = "…";

// The word with its middle left out when it has more characters than a
// label should give one word: its first and last characters around "…".
static void appendWord(std::string &out, std::string_view word) {
    const auto most = static_cast<std::size_t>(Desktop::wordCharacters);
    // No more bytes than that: no more characters either.
    if (word.size() <= most) {
        out += word;
        return;
    }
    std::vector<std::string_view> characters = Unicode::graphemes(word);
    if (characters.size() <= most) {
        out += word;
        return;
    }
    auto offsetOf = [&](std::size_t index) {
        return static_cast<std::size_t>(characters[index].data() - word.data());
    };
    // For most = 9 the head keeps 4 characters and the tail 4, with the ellipsis as the ninth, so
    // the shortened word has exactly most characters.
    const std::size_t head = most / 2;
    const std::size_t tail = most - 1 - head;
    out += word.substr(0, offsetOf(head));
    out += ellipsis;
    out += word.substr(offsetOf(characters.size() - tail));
}

// The line with its words bounded, split at horizontal space.
static void appendLine(std::string &out, std::string_view line) {
    std::size_t wordStart = 0;
    std::size_t offset = 0;
    while (offset < line.size()) {
        std::size_t here = offset;
        // decodeUTF8 moves offset past one code point; a code point that is not a space only
        // lengthens the current word.
        if (!Unicode::isHorizontalSpace(Unicode::decodeUTF8(line, offset)))
            continue;
        appendWord(out, line.substr(wordStart, here - wordStart));
        // The space itself is copied unchanged, so the spacing between bounded words survives.
        out += line.substr(here, offset - here);
        wordStart = offset;
    }
    // The last word, which may be empty, is bounded as well.
    appendWord(out, line.substr(wordStart));
}

QString Desktop::boundedMessage(std::string_view utf8) {
    std::vector<std::string_view> lines = Unicode::splitLines(utf8);
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out += '\n';
        // On reaching line number messageLines, a lone ellipsis after the newline just written
        // stands for all the remaining lines.
        if (i == static_cast<std::size_t>(messageLines)) {
            out += ellipsis;
            break;
        }
        std::string_view line = Unicode::firstGraphemes(lines[i], lineCharacters);
        appendLine(out, line);
        // A line cut at lineCharacters gets an ellipsis after its words.
        if (line.size() < lines[i].size())
            out += ellipsis;
    }
    return toQString(out);
}

QString Desktop::boundedMessage(const QString &text) { return boundedMessage(toUTF8(text)); }

// Blanks, then "^" ending the line.
static bool isPointer(const QString &line) {
    if (!line.endsWith(u'^'))
        return false;
    for (qsizetype i = 0; i + 1 < line.size(); ++i) {
        if (line[i] != u' ' && line[i] != u'\t')
            return false;
    }
    return true;
}

std::vector<Desktop::MessagePart> Desktop::messageParts(const QString &message) {
    QStringList lines = message.split(u'\n');
    std::vector<MessagePart> parts;
    QStringList prose;
    auto endProse = [&] {
        if (!prose.isEmpty())
            parts.push_back({prose.join(u'\n'), false});
        prose.clear();
    };
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // A line is quoted only when the next line is a caret pointer and the prose gathered so
        // far ends with a colon: "Bad title:\n  Foo\n  ^" gives the prose "Bad title:" and the
        // quote "  Foo\n  ^". The first line is never quoted, and after a quote a new colon line
        // is needed.
        bool quoted = i + 1 < lines.size() && isPointer(lines[i + 1]) && !prose.isEmpty() &&
                      prose.back().endsWith(u':');
        if (!quoted) {
            prose << lines[i];
            continue;
        }
        endProse();
        parts.push_back({lines[i] + u'\n' + lines[i + 1], true});
        // Skips the pointer line, which was taken along with its quote.
        ++i;
    }
    endProse();
    return parts;
}

std::string Desktop::listed(const std::vector<std::string> &names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Three names give "a, b and c" and two give "a and b"; no names give an empty string.
        if (i > 0)
            text += i + 1 == names.size() ? " and " : ", ";
        text += names[i];
    }
    return text;
}

} // namespace plumet
