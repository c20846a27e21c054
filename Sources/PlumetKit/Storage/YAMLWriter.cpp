/*
 * Builds YAML text line by line into `out`, deciding for each scalar whether it can be written
 * bare or must be double-quoted, and for each text whether it fits a literal block. `kv`, `num`,
 * `block` and `map` all begin with `indent`, so nesting is done by wrapping calls in `nested`.
 * `map` writes each entry through `block`, which falls back to `kv` and so to `scalar` and
 * `quoted`. Quoted text goes through `Unicode::validUTF8` first, so the decoding loop in `quoted`
 * sees well-formed input.
 */
#include "Storage/YAMLWriter.hpp"

#include "Base/Unicode.hpp"

#include <algorithm>
#include <array>

namespace plumet {

// Words a YAML 1.1 reader takes for booleans or null in some spelling.
static bool isReservedWord(std::string_view text) {
    // The list is all lower case and the text is folded to lower case below, so "Yes" and "NULL"
    // match too.
    static constexpr std::array<std::string_view, 10> reserved{"true", "false", "yes", "no", "on",
                                                               "off",  "null",  "~",   "y",  "n"};
    // The longest reserved word, "false", has five letters, so longer text skips the copy.
    if (text.size() > 5)
        return false;
    std::string lower;
    for (char c : text)
        lower.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    return std::find(reserved.begin(), reserved.end(), lower) != reserved.end();
}

// ^[A-Za-z_][A-Za-z0-9_./#-]*$
static bool isPlain(std::string_view text) {
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // A leading digit, dash or dot is refused, so texts such as "1.0" or "-3" are quoted and never
    // read back as numbers.
    if (text.empty() || !(letter(text.front()) || text.front() == '_'))
        return false;
    return std::all_of(text.begin() + 1, text.end(), [&](char c) {
        return letter(c) || digit(c) || c == '_' || c == '.' || c == '/' || c == '#' || c == '-';
    });
}

// Characters that a YAML reader refuses or takes for a line break: written
// as \uXXXX inside quotes and never inside a literal block.
static bool needsEscape(char32_t c) {
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) || c == 0x2028 || c == 0x2029 ||
           c == 0xFFFE || c == 0xFFFF;
}

static void appendEscape(std::string &out, char32_t c) {
    static constexpr char hex[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out.push_back(hex[(c >> shift) & 0xF]);
}

static std::string quoted(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('"');
    for (std::size_t offset = 0; offset < text.size();) {
        // start and offset bracket the encoded bytes of one character, so a character that needs
        // no escape is copied byte for byte.
        std::size_t start = offset;
        char32_t c = Unicode::decodeUTF8(text, offset);
        switch (c) {
        case U'"':
            out += "\\\"";
            // The loop has no step of its own: decodeUTF8 has already moved offset past the
            // character, so continue goes straight to the next one.
            continue;
        case U'\\':
            out += "\\\\";
            continue;
        case U'\n':
            out += "\\n";
            continue;
        case U'\r':
            out += "\\r";
            continue;
        case U'\t':
            out += "\\t";
            continue;
        case U'\b':
            out += "\\b";
            continue;
        case U'\f':
            out += "\\f";
            continue;
        default:
            break;
        }
        if (needsEscape(c))
            appendEscape(out, c);
        else
            out.append(text.substr(start, offset - start));
    }
    out.push_back('"');
    return out;
}

std::string YAMLWriter::scalar(std::string_view text) {
    // A reserved word passes the plain pattern but would read back as a boolean or null, so both
    // tests must pass to go bare: "no" is quoted, "en" is not.
    if (!isReservedWord(text) && isPlain(text))
        return std::string(text);
    // Ill-formed UTF-8 would make the whole file unreadable; write U+FFFD for it.
    return quoted(Unicode::validUTF8(text));
}

void YAMLWriter::line(std::string_view text) {
    out += indent;
    out += text;
    out += '\n';
}

void YAMLWriter::kv(std::string_view key, std::string_view value) {
    out += indent;
    out += scalar(key);
    out += ": ";
    out += scalar(value);
    out += '\n';
}

void YAMLWriter::num(std::string_view key, std::string_view number) {
    out += indent;
    out += scalar(key);
    out += ": ";
    out += number;
    out += '\n';
}

static std::string normalisedForBlock(std::string_view value) {
    std::string text;
    text.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        // Only a carriage return right before a line feed is dropped; a lone one stays and then
        // makes fitsInBlock refuse the block.
        if (value[i] == '\r' && i + 1 < value.size() && value[i + 1] == '\n')
            continue; // the line feed that follows stays
        if (value[i] == '\t') {
            text += "    ";
            continue;
        }
        text.push_back(value[i]);
    }
    return text;
}

static bool fitsInBlock(std::string_view text) {
    // Ill-formed UTF-8 cannot be put into a block as it stands; the fallback through kv writes it
    // quoted with U+FFFD in its place.
    if (!Unicode::isValidUTF8(text))
        return false;
    for (std::size_t offset = 0; offset < text.size();) {
        char32_t c = Unicode::decodeUTF8(text, offset);
        // The line feed is the one control a block may hold, since it separates the block's lines.
        if (c != U'\n' && needsEscape(c))
            return false;
    }
    return true;
}

void YAMLWriter::block(std::string_view key, std::string_view value) {
    std::string text = normalisedForBlock(value);
    // A text of one line stays a one-line entry even when a block could carry it.
    if (text.find('\n') == std::string::npos || !fitsInBlock(text)) {
        kv(key, text);
        return;
    }
    std::vector<std::string_view> lines;
    std::string_view rest = text;
    while (true) {
        std::size_t feed = rest.find('\n');
        // substr with npos takes the rest, so "a\nb" gives the lines "a" and "b", and a final line
        // feed gives a last empty line.
        lines.push_back(rest.substr(0, feed));
        if (feed == std::string_view::npos)
            break;
        rest.remove_prefix(feed + 1);
    }
    auto firstFilled =
        std::find_if(lines.begin(), lines.end(), [](std::string_view l) { return !l.empty(); });
    // A reader guesses a block's indentation from its first non-empty line, so when that line
    // starts with a space the indicator "|2-" states the two spaces outright.
    bool indented = firstFilled != lines.end() && firstFilled->front() == ' ';
    out += indent;
    out += scalar(key);
    out += indented ? ": |2-\n" : ": |-\n";
    for (std::string_view raw : lines) {
        // Trailing spaces are dropped from each line; a line that is empty or only spaces is
        // written as a bare line feed with no indentation.
        std::string_view kept = Unicode::trimTrailingSpace(raw);
        if (kept.empty()) {
            out += '\n';
            continue;
        }
        out += indent;
        out += "  ";
        out += kept;
        out += '\n';
    }
}

void YAMLWriter::map(std::string_view key, const TextMap &values,
                     const std::vector<std::string> *order) {
    if (values.empty()) {
        out += indent;
        out += scalar(key);
        out += ": {}\n";
        return;
    }
    line(scalar(key) + ":");
    nested(2, [&] {
        // Iterators remember what the preferred order already wrote, so a key listed twice in
        // order is written once and is skipped again by the second pass.
        std::vector<TextMap::const_iterator> written;
        auto wasWritten = [&](TextMap::const_iterator it) {
            return std::find(written.begin(), written.end(), it) != written.end();
        };
        if (order) {
            for (const std::string &preferred : *order) {
                auto it = values.find(preferred);
                if (it == values.end() || wasWritten(it))
                    continue;
                block(it->first, it->second);
                written.push_back(it);
            }
        }
        // The keys left over follow in the map's own iteration order.
        for (auto it = values.begin(); it != values.end(); ++it) {
            if (!wasWritten(it))
                block(it->first, it->second);
        }
    });
}

} // namespace plumet
