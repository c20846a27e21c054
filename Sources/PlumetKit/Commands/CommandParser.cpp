/*
 * Turns a script into commands. The script is cut into lines; lines that are blank, start with "#"
 * or open a code fence are passed over, and every other line is cut into words, the first
 * lowercased as the verb and the rest kept as arguments. A body between "<<<" and ">>>" may close
 * on its own line or run on over the lines after it. In that case reading resumes after the
 * closing line.
 */
#include "Commands/CommandParser.hpp"

#include "Base/Unicode.hpp"
#include "Model/CommandError.hpp"
#include "Platform/UnicodeProperties.hpp"

#include <optional>

namespace plumet::CommandParser {

static constexpr std::string_view openMark = "<<<";
static constexpr std::string_view closeMark = ">>>";

// LF, VT, FF, CR, NEL, and the line and paragraph separators.
static bool isLineBreak(char32_t c) {
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Removes line breaks (but no spaces) at both ends of a body.
static std::string trimLineBreaks(std::string_view text) {
    size_t begin = 0;
    size_t end = 0;
    // `begin` moves past each break as long as only breaks have been seen, and `end` marks the end
    // of the last other character. For "\n a\n", begin is 1 and end is 3, giving " a"; an
    // all-break text gives "".
    for (size_t offset = 0; offset < text.size();) {
        size_t start = offset;
        if (isLineBreak(Unicode::decodeUTF8(text, offset))) {
            if (end == 0 && begin == start)
                begin = offset;
            continue;
        }
        end = offset;
    }
    return std::string(text.substr(begin, end > begin ? end - begin : 0));
}

// A carriage return is a line break only together with the line feed after it.
static std::vector<std::string> splitLines(std::string_view script) {
    // Starts with one empty line, so an empty script yields one empty line and a final "\n" yields
    // a last empty one. A lone "\r" is kept as a character.
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < script.size(); ++i) {
        char c = script[i];
        if (c == '\r' && i + 1 < script.size() && script[i + 1] == '\n')
            continue;
        if (c == '\n') {
            lines.emplace_back();
            continue;
        }
        lines.back() += c;
    }
    return lines;
}

static bool carriesNoCommand(std::string_view trimmed) {
    // Lines that open or close a fence are skipped, so a script pasted inside a fenced block still
    // parses.
    return trimmed.empty() || trimmed.starts_with("#") || trimmed.starts_with("```");
}

std::vector<std::string> tokenize(std::string_view line) {
    std::vector<std::string> words;
    std::string word;
    // The mark that closes the open quotation; empty while none is open.
    std::string_view closing;
    // Empty words are never pushed, so runs of white space and an empty quotation such as "" add
    // nothing.
    auto endWord = [&] {
        if (!word.empty())
            words.push_back(std::move(word));
        word.clear();
    };
    // Whole graphemes are compared, so a quote mark followed by a combining mark is not a
    // quotation mark.
    for (std::string_view character : Unicode::graphemes(line)) {
        if (!closing.empty()) {
            // Inside a quotation white space is kept, and an unclosed quotation runs to the end of
            // the line without error.
            if (character == closing)
                closing = {};
            else
                word += character;
            continue;
        }
        // An opening mark does not end the current word: a"b c" gives the one word "ab c".
        if (character == "\"") {
            closing = "\"";
            continue;
        }
        if (character == "'") {
            closing = "'";
            continue;
        }
        // Only « opens a quotation that » closes; a » outside one is an ordinary character.
        if (character == "«") {
            closing = "»";
            continue;
        }
        size_t offset = 0;
        // A word between quotations ends at any White_Space code point,
        // line breaks and the non-breaking spaces included.
        if (UnicodeProperties::isWhiteSpace(Unicode::decodeUTF8(character, offset))) {
            endWord();
            continue;
        }
        word += character;
    }
    endWord();
    return words;
}

namespace {

// Where a body found on or after its opening line ends.
struct Body {
    std::string text;
    size_t lastLine = 0; // 0-based index of the line that closes it
};

} // namespace

// Reads a body that runs past its opening line. `firstPiece` is the rest of
// the opening line after "<<<", already trimmed.
static Body readBodyLines(const std::vector<std::string> &lines, size_t openingLine,
                          std::string_view firstPiece) {
    std::string text;
    bool first = true;
    auto addPiece = [&](std::string_view piece) {
        if (!first)
            text += '\n';
        text += piece;
        first = false;
    };
    if (!firstPiece.empty())
        addPiece(firstPiece);
    // Lines are added untrimmed and joined with "\n". A line closes the body only when it ends
    // with ">>>"; one with ">>>" elsewhere stays part of the text.
    for (size_t index = openingLine + 1; index < lines.size(); ++index) {
        const std::string &line = lines[index];
        std::string_view trimmed = Unicode::trimHorizontalSpace(line);
        if (trimmed == closeMark)
            return {trimLineBreaks(text), index};
        size_t close = line.find(closeMark);
        if (close != std::string::npos && trimmed.ends_with(closeMark)) {
            addPiece(std::string_view(line).substr(0, close));
            return {trimLineBreaks(text), index};
        }
        addPiece(line);
    }
    throw CommandError("Line " + std::to_string(lines.size()) +
                       ": the text that starts with <<< has no closing >>>.");
}

std::vector<ParsedCommand> parse(std::string_view script) {
    std::vector<std::string> lines = splitLines(script);
    std::vector<ParsedCommand> commands;
    for (size_t index = 0; index < lines.size(); ++index) {
        std::string_view trimmed = Unicode::trimHorizontalSpace(lines[index]);
        if (carriesNoCommand(trimmed))
            continue;

        std::string_view commandLine = trimmed;
        std::optional<std::string> body;
        // The first "<<<" starts the body. On a one-line body, whatever follows ">>>" is not read.
        size_t open = trimmed.find(openMark);
        if (open != std::string_view::npos) {
            commandLine = Unicode::trimHorizontalSpace(trimmed.substr(0, open));
            std::string_view rest = trimmed.substr(open + openMark.size());
            size_t close = rest.find(closeMark);
            if (close != std::string_view::npos) {
                body = std::string(Unicode::trimHorizontalSpace(rest.substr(0, close)));
            } else {
                Body found = readBodyLines(lines, index, Unicode::trimHorizontalSpace(rest));
                body = std::move(found.text);
                index = found.lastLine;
            }
        }

        std::vector<std::string> words = tokenize(commandLine);
        // A line holding only a body, such as "<<<text>>>", gives no command.
        if (words.empty())
            continue;
        ParsedCommand command;
        command.verb = Unicode::lowercased(words.front());
        command.args.assign(words.begin() + 1, words.end());
        command.body = std::move(body);
        // For a body spanning several lines, this is the closing line.
        command.line = static_cast<int>(index + 1);
        command.source = std::string(commandLine);
        commands.push_back(std::move(command));
    }
    return commands;
}

} // namespace plumet::CommandParser
