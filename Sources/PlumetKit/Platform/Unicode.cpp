/*
 * UTF-8 text helpers built on ICU: decoding, encoding, validation and repair, NFC normalisation
 * and comparison, grapheme segmentation, lowercasing, trimming, line splitting and English
 * language names. Conversion, validation, repair and trimming read bytes through decodeUTF8, which
 * turns each bad byte into one U+FFFD, so they agree on what is malformed. ASCII-only text takes
 * shortcuts that skip ICU. When ICU fails, nfc and lowercased return the input or its repaired
 * form, and a grapheme walk treats the whole text as one character.
 */
#include "Base/Unicode.hpp"
#include "Platform/UnicodeProperties.hpp"

#include <unicode/ubrk.h>
#include <unicode/ucasemap.h>
#include <unicode/uchar.h>
#include <unicode/uloc.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utext.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace plumet::Unicode {

namespace {

// Deleters that let unique_ptr close each ICU handle on every return path, including the early
// failure returns in characterBreaks.
struct BreakIteratorCloser {
    void operator()(UBreakIterator *it) const { ubrk_close(it); }
};
struct UTextCloser {
    void operator()(UText *text) const { utext_close(text); }
};
struct CaseMapCloser {
    void operator()(UCaseMap *map) const { ucasemap_close(map); }
};

using BreakIteratorPtr = std::unique_ptr<UBreakIterator, BreakIteratorCloser>;
using UTextPtr = std::unique_ptr<UText, UTextCloser>;
using CaseMapPtr = std::unique_ptr<UCaseMap, CaseMapCloser>;

} // namespace

static bool isASCII(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Each bad byte becomes one U+FFFD; reserving the byte count always suffices, since no sequence
// yields more units than it has bytes.
static std::u16string toUTF16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    std::size_t offset = 0;
    while (offset < text.size()) {
        char32_t c = decodeUTF8(text, offset);
        if (c < 0x10000) {
            out.push_back(static_cast<char16_t>(c));
            continue;
        }
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
    return out;
}

static std::string toUTF8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        appendUTF8(out, c);
    }
    return out;
}

static const UNormalizer2 *nfcNormalizer() {
    UErrorCode status = U_ZERO_ERROR;
    // ICU owns this instance; it must not be closed.
    return unorm2_getNFCInstance(&status);
}

// ASCII input, or valid UTF-8 already in NFC, comes back byte for byte. The validity test is
// needed because toUTF16 has already replaced bad bytes, so invalid input must come back repaired.
std::string nfc(std::string_view text) {
    if (isASCII(text))
        return std::string(text);
    const UNormalizer2 *normalizer = nfcNormalizer();
    std::u16string source = toUTF16(text);
    UErrorCode status = U_ZERO_ERROR;
    if (unorm2_isNormalized(normalizer, reinterpret_cast<const UChar *>(source.data()),
                            static_cast<int32_t>(source.size()), &status) &&
        U_SUCCESS(status) && isValidUTF8(text))
        return std::string(text);
    status = U_ZERO_ERROR;
    // The first try allows the source size plus slack; NFC can grow text, and on overflow ICU
    // reports the exact length, which the second call then gets.
    std::u16string result(source.size() + 16, u'\0');
    int32_t length = unorm2_normalize(normalizer, reinterpret_cast<const UChar *>(source.data()),
                                      static_cast<int32_t>(source.size()),
                                      reinterpret_cast<UChar *>(result.data()),
                                      static_cast<int32_t>(result.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        result.assign(static_cast<std::size_t>(length), u'\0');
        status = U_ZERO_ERROR;
        length = unorm2_normalize(normalizer, reinterpret_cast<const UChar *>(source.data()),
                                  static_cast<int32_t>(source.size()),
                                  reinterpret_cast<UChar *>(result.data()),
                                  static_cast<int32_t>(result.size()), &status);
    }
    if (U_FAILURE(status))
        return toUTF8(source);
    result.resize(static_cast<std::size_t>(length));
    return toUTF8(result);
}

// Two different ASCII texts are never equal, each being its own NFC form. Otherwise, "é" as U+00E9
// and as "e" plus U+0301 both normalise to U+00E9 and match.
bool canonicallyEqual(std::string_view a, std::string_view b) {
    if (a == b)
        return true;
    if (isASCII(a) && isASCII(b))
        return false;
    return nfc(a) == nfc(b);
}

int canonicalCompare(std::string_view a, std::string_view b) {
    // UTF-8 byte order is code point order, so comparing the NFC forms byte by
    // byte orders them by code points.
    if (isASCII(a) && isASCII(b))
        return a.compare(b);
    // Both NFC strings are temporaries that live to the end of this full expression, so the view
    // over the first stays valid during compare.
    return std::string_view(nfc(a)).compare(nfc(b));
}

// The UText reads the caller's bytes in place and is owned by the caller, so both must outlive the
// returned iterator; any ICU failure gives null.
static BreakIteratorPtr characterBreaks(std::string_view text, UTextPtr &utext) {
    UErrorCode status = U_ZERO_ERROR;
    utext.reset(utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status));
    if (U_FAILURE(status))
        return nullptr;
    BreakIteratorPtr it(ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status));
    if (U_FAILURE(status))
        return nullptr;
    ubrk_setUText(it.get(), utext.get(), &status);
    if (U_FAILURE(status))
        return nullptr;
    return it;
}

// Calls `visit` with each user-perceived character of the text, in order,
// until it returns false: a caller that needs only the first few characters
// of a long text segments no more of it.
template <typename Visit> static void walkGraphemes(std::string_view text, Visit visit) {
    if (text.empty())
        return;
    UTextPtr utext;
    BreakIteratorPtr it = characterBreaks(text, utext);
    if (!it) {
        visit(text);
        return;
    }
    // Boundaries are native indexes of a UTF-8 UText, that is byte offsets, so they index `text`
    // directly; UBRK_DONE follows the last boundary.
    int32_t start = ubrk_first(it.get());
    for (int32_t end = ubrk_next(it.get()); end != UBRK_DONE; end = ubrk_next(it.get())) {
        if (!visit(text.substr(static_cast<std::size_t>(start),
                               static_cast<std::size_t>(end - start))))
            return;
        start = end;
    }
}

void forEachGrapheme(std::string_view text, const std::function<bool(std::string_view)> &visit) {
    walkGraphemes(text, visit);
}

std::vector<std::string_view> graphemes(std::string_view text) {
    std::vector<std::string_view> result;
    walkGraphemes(text, [&](std::string_view character) {
        result.push_back(character);
        return true;
    });
    return result;
}

std::size_t graphemeCount(std::string_view text) {
    // Each byte is one character, except that CR LF counts once: "a\r\nb" has 4 bytes and one
    // pair, so 3 characters, and "\r\r\n" gives 2.
    if (isASCII(text)) {
        // A carriage return followed by a line feed is one character.
        std::size_t pairs = 0;
        for (std::size_t i = 0; i + 1 < text.size(); ++i)
            pairs += text[i] == '\r' && text[i + 1] == '\n';
        return text.size() - pairs;
    }
    std::size_t count = 0;
    walkGraphemes(text, [&](std::string_view) {
        ++count;
        return true;
    });
    return count;
}

// The start of the character that follows the first `count` marks the end. A count of 0 gives an
// empty view, "naïve" with 3 gives "naï", and a text of at most `count` characters comes back
// whole.
std::string_view firstGraphemes(std::string_view text, std::size_t count) {
    std::size_t taken = 0;
    std::size_t end = text.size();
    walkGraphemes(text, [&](std::string_view character) {
        if (taken == count) {
            end = static_cast<std::size_t>(character.data() - text.data());
            return false;
        }
        ++taken;
        return true;
    });
    return text.substr(0, end);
}

// Lowercases with root-locale rules. Input is repaired first; if no case map opens, the original
// bytes return, and a later failure returns the repaired text. The buffer is sized as in nfc:
// slack first, then the exact length.
std::string lowercased(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    CaseMapPtr map(ucasemap_open("", 0, &status));
    if (U_FAILURE(status))
        return std::string(text);
    // ICU refuses ill-formed input; read bad bytes as U+FFFD like elsewhere.
    std::string valid = validUTF8(text);
    text = valid;
    std::string out(text.size() + 16, '\0');
    int32_t length = ucasemap_utf8ToLower(map.get(), out.data(), static_cast<int32_t>(out.size()),
                                          text.data(), static_cast<int32_t>(text.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        status = U_ZERO_ERROR;
        out.assign(static_cast<std::size_t>(length), '\0');
        length = ucasemap_utf8ToLower(map.get(), out.data(), static_cast<int32_t>(out.size()),
                                      text.data(), static_cast<int32_t>(text.size()), &status);
    }
    if (U_FAILURE(status))
        return std::string(text);
    out.resize(static_cast<std::size_t>(length));
    return out;
}

bool isHorizontalSpace(char32_t c) {
    return c == U'\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

// The offset where the last code point before `end` starts.
static std::size_t previousStart(std::string_view text, std::size_t end) {
    // Requires end > 0. Steps back over at most three continuation bytes, so start stays within
    // four bytes of end; callers then check that the code point decoded there ends exactly at end.
    std::size_t start = end - 1;
    while (start > 0 && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
        --start;
    return start;
}

// The text without the characters that `strip` accepts at either end.
template <class Predicate>
static std::string_view trimBoth(std::string_view text, Predicate strip) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t next = begin;
        if (!strip(decodeUTF8(text, next)))
            break;
        begin = next;
    }
    std::size_t end = text.size();
    // The back never passes begin, and it stops where the bytes before end are not one well-formed
    // code point: in "a\x80" the step back reaches 'a', which ends at 1, not 2, so the stray byte
    // stays.
    while (end > begin) {
        std::size_t start = previousStart(text, end);
        std::size_t cursor = start;
        char32_t c = decodeUTF8(text, cursor);
        if (cursor != end || !strip(c))
            break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

std::string_view trimHorizontalSpace(std::string_view text) {
    return trimBoth(text, isHorizontalSpace);
}

std::string_view trimWhitespace(std::string_view text) {
    return trimBoth(text, UnicodeProperties::isWhiteSpace);
}

// Splits at line feeds only, so the CR of a CR LF pair stays on its line: "a\r\nb\n" gives "a\r",
// "b" and "". Empty text gives one empty line.
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (true) {
        std::size_t end = text.find('\n');
        if (end == std::string_view::npos) {
            lines.push_back(text);
            return lines;
        }
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
}

// Drops trailing space, tab, form feed, CR and the Zs, Zl and Zp separators; a line feed is not
// among them and stops the trim, as does a malformed tail.
std::string_view trimTrailingSpace(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0) {
        std::size_t start = previousStart(text, end);
        std::size_t cursor = start;
        char32_t c = decodeUTF8(text, cursor);
        if (cursor != end)
            break;
        int8_t type = u_charType(static_cast<UChar32>(c));
        bool space = c == U' ' || c == U'\t' || c == U'\f' || c == U'\r' ||
                     type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR ||
                     type == U_PARAGRAPH_SEPARATOR;
        if (!space)
            break;
        end = start;
    }
    return text.substr(0, end);
}

// Valid input is copied; otherwise each bad byte becomes U+FFFD, so "a\xFFb" becomes 'a', U+FFFD
// and 'b', five bytes in all.
std::string validUTF8(std::string_view bytes) {
    if (isValidUTF8(bytes))
        return std::string(bytes);
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t offset = 0; offset < bytes.size();)
        appendUTF8(out, decodeUTF8(bytes, offset));
    return out;
}

// Empty text counts as blank. The test uses the White_Space property; a bad byte reads as U+FFFD,
// which is not white space.
bool isBlank(std::string_view text) {
    for (std::size_t offset = 0; offset < text.size();) {
        if (!u_isUWhiteSpace(static_cast<UChar32>(decodeUTF8(text, offset))))
            return false;
    }
    return true;
}

// Requires offset < text.size(). On success offset moves past the sequence; on any fault the
// result is U+FFFD and offset moves one byte. For example, "\xE2\x82\xAC" builds 0x02, then 0x82,
// then 0x20AC.
char32_t decodeUTF8(std::string_view text, std::size_t &offset) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(offset);
    if (lead < 0x80) {
        ++offset;
        return lead;
    }
    std::size_t length = 0;
    char32_t c = 0;
    char32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
        minimum = 0x10000;
    } else {
        ++offset;
        return 0xFFFD;
    }
    if (offset + length > text.size()) {
        ++offset;
        return 0xFFFD;
    }
    for (std::size_t i = 1; i < length; ++i) {
        unsigned char next = byte(offset + i);
        if ((next & 0xC0) != 0x80) {
            ++offset;
            return 0xFFFD;
        }
        c = (c << 6) | (next & 0x3F);
    }
    // Refuses overlong, out-of-range and surrogate values: "\xE0\x80\x80" builds 0, below 0x800,
    // and "\xED\xA0\x80" builds 0xD800; each gives three replacements in all.
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) {
        ++offset;
        return 0xFFFD;
    }
    offset += length;
    return c;
}

// Valid when each non-ASCII sequence decodes to a real code point or to U+FFFD written in its own
// three bytes; empty text is valid.
bool isValidUTF8(std::string_view bytes) {
    for (std::size_t offset = 0; offset < bytes.size();) {
        if (static_cast<unsigned char>(bytes[offset]) < 0x80) {
            ++offset;
            continue;
        }
        std::size_t start = offset;
        char32_t c = decodeUTF8(bytes, offset);
        // A real U+FFFD takes three bytes; a substitute moves one byte on.
        if (c == 0xFFFD && offset - start != 3)
            return false;
    }
    return true;
}

void appendUTF8(std::string &out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Gives the English name of a language code from ICU's locale data. Returns nullopt for codes with
// other characters or over 32 bytes, on failure or fallback to default data, and when the name
// only echoes the code.
std::optional<std::string> englishLanguageName(std::string_view code) {
    // Only plain language tags reach the locale data; anything else (empty,
    // spaces, odd punctuation) would be canonicalised into something unrelated.
    if (code.empty() || code.size() > 32)
        return std::nullopt;
    for (char c : code) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '-' || c == '_';
        if (!ok)
            return std::nullopt;
    }
    std::string id(code);
    UChar buffer[128];
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = uloc_getDisplayLanguage(id.c_str(), "en", buffer, 128, &status);
    if (U_FAILURE(status) || status == U_USING_DEFAULT_WARNING || length <= 0 || length > 128)
        return std::nullopt;
    std::string name = toUTF8(std::u16string_view(reinterpret_cast<const char16_t *>(buffer),
                                                  static_cast<std::size_t>(length)));
    // Without a name of its own the locale data echoes the code back.
    std::string language = id.substr(0, id.find_first_of("-_"));
    // The language is the part before the first '-' or '_', or the whole code, so for "zz-Latn" a
    // name of "ZZ" counts as an echo.
    if (name == id || name == language || lowercased(name) == lowercased(language))
        return std::nullopt;
    return name;
}

} // namespace plumet::Unicode
