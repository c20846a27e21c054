#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Unicode helpers. Every comparison of texts and every map keyed by
// text treats texts as character sequences under canonical equivalence, so a
// precomposed letter equals the same letter written with a combining mark.
// All texts are UTF-8; invalid sequences are read as U+FFFD. Declared here,
// below every other layer, so that the model's text maps and the programs use
// the same rules; implemented over ICU in Platform/Unicode.cpp.
namespace plumet::Unicode {

// The text in Normalization Form C.
std::string nfc(std::string_view text);

// True when the two texts are canonically equivalent.
bool canonicallyEqual(std::string_view a, std::string_view b);

// Orders texts by the code points of their NFC forms (plain byte order for
// ASCII): negative, zero or positive like strcmp.
int canonicalCompare(std::string_view a, std::string_view b);

// The ordering for maps and sets keyed by text. Transparent, so lookups may
// use a std::string_view.
struct CanonicalLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const {
        return canonicalCompare(a, b) < 0;
    }
};

// The user-perceived characters (extended grapheme clusters) of a text, as
// views into it, in order.
std::vector<std::string_view> graphemes(std::string_view text);

// Calls `visit` with each user-perceived character of the text, in order,
// until it returns false; nothing is kept, however long the text.
void forEachGrapheme(std::string_view text, const std::function<bool(std::string_view)> &visit);

// The number of user-perceived characters.
std::size_t graphemeCount(std::string_view text);

// The text's first `count` user-perceived characters (all of it when it has
// no more), as a view into it.
std::string_view firstGraphemes(std::string_view text, std::size_t count);

// Full Unicode lower-casing with the root locale (no language's special rules).
std::string lowercased(std::string_view text);

// The space, the tab and every other horizontal space character (general
// category Zs); line breaks are not horizontal space.
bool isHorizontalSpace(char32_t c);

// The text without horizontal space at either end.
std::string_view trimHorizontalSpace(std::string_view text);

// The text without white space and line breaks (the White_Space property) at
// either end.
std::string_view trimWhitespace(std::string_view text);

// The text cut at every line feed, the feeds left out: a text without one is
// one line, an empty text one empty line, and a final feed ends with an empty
// line. The pieces point into the text.
std::vector<std::string_view> splitLines(std::string_view text);

// The text without its trailing run of spaces, tabs, form feeds, carriage
// returns and Unicode space, line or paragraph separators (Zs, Zl, Zp).
std::string_view trimTrailingSpace(std::string_view text);

// The text with every ill-formed UTF-8 sequence replaced by U+FFFD.
std::string validUTF8(std::string_view bytes);

// True when every character of the text is white space or a line break
// (also for the empty text).
bool isBlank(std::string_view text);

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// values past U+10FFFF).
bool isValidUTF8(std::string_view bytes);

// Decodes the code point starting at `offset` and moves `offset` past it.
// An invalid sequence gives U+FFFD and moves one byte on.
char32_t decodeUTF8(std::string_view text, std::size_t &offset);

// Appends the UTF-8 form of a code point.
void appendUTF8(std::string &out, char32_t c);

// The English display name of a language code from the locale data, or
// absent when the locale data does not know the code.
std::optional<std::string> englishLanguageName(std::string_view code);

} // namespace plumet::Unicode
