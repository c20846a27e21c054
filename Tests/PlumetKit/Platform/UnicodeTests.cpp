#include "Base/Unicode.hpp"
#include "Platform/UnicodeProperties.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace plumet {
namespace {

const std::string precomposed = "caf\u00E9"; // é as one character
const std::string decomposed = "cafe\u0301"; // e + combining acute

TEST(Unicode, CanonicalEquivalenceDrivesEqualityOrderAndMapKeys) {
    EXPECT_TRUE(Unicode::canonicallyEqual(precomposed, decomposed));
    EXPECT_FALSE(Unicode::canonicallyEqual(precomposed, "cafe"));
    EXPECT_EQ(Unicode::canonicalCompare(precomposed, decomposed), 0);
    EXPECT_EQ(Unicode::nfc(decomposed), precomposed);
    EXPECT_LT(Unicode::canonicalCompare("p10", "p2"), 0); // code point order, not numeric

    std::map<std::string, int, Unicode::CanonicalLess> map;
    map[precomposed] = 1;
    map[decomposed] = 2;
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map.begin()->second, 2);
    EXPECT_TRUE(map.contains(std::string_view(decomposed)));
}

TEST(Unicode, GraphemesCountUserPerceivedCharacters) {
    struct Case {
        std::string text;
        std::size_t count;
    };
    const Case cases[] = {
        {"", 0},
        {"abc", 3},
        {decomposed, 4},                   // e + mark is one character
        {"\r\n", 1},                       // CR LF is one character
        {"\U0001F469\u200D\U0001F467", 1}, // a family emoji sequence
        {"\U0001F1FF\U0001F1E6", 1},       // a flag from two regional indicators
        {"\u0915\u094D\u0937", 1},         // a Devanagari conjunct
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Unicode::graphemeCount(c.text), c.count) << c.text;
        std::string joined;
        for (std::string_view g : Unicode::graphemes(c.text))
            joined += g;
        EXPECT_EQ(joined, c.text);
        // A prefix never cuts a character in two.
        EXPECT_EQ(Unicode::firstGraphemes(c.text, c.count), c.text);
        if (c.count > 0) {
            EXPECT_EQ(Unicode::graphemeCount(Unicode::firstGraphemes(c.text, c.count - 1)),
                      c.count - 1);
        }
    }
    EXPECT_EQ(Unicode::firstGraphemes(decomposed, 3), "caf");
}

TEST(Unicode, LowerCasingIsFullAndLocaleFree) {
    EXPECT_EQ(Unicode::lowercased("P02"), "p02");
    EXPECT_EQ(Unicode::lowercased("\u00C9COLE"), "\u00E9cole");
    // Root locale: a capital I becomes i even where Turkish would say otherwise,
    // and the dotted capital I lower-cases to i plus a combining dot (full mapping).
    EXPECT_EQ(Unicode::lowercased("I"), "i");
    EXPECT_EQ(Unicode::lowercased("\u0130"), "i\u0307");
}

TEST(Unicode, TrimsHorizontalSpaceButNotLineBreaks) {
    EXPECT_EQ(Unicode::trimHorizontalSpace(" \t 3 \u00A0\u3000"), "3");
    EXPECT_EQ(Unicode::trimHorizontalSpace("3\n"), "3\n");
    EXPECT_EQ(Unicode::trimHorizontalSpace("# 3"), "# 3");
    EXPECT_EQ(Unicode::trimHorizontalSpace(" \t "), "");
    EXPECT_EQ(Unicode::trimHorizontalSpace("caf\u00E9 "), "caf\u00E9");
}

TEST(Unicode, TrimsWhitespaceAndLineBreaks) {
    EXPECT_EQ(Unicode::trimWhitespace("\n\r\t \u00A0x\n y\u2028\u0085\v\f"), "x\n y");
    EXPECT_EQ(Unicode::trimWhitespace("\n \n"), "");
    EXPECT_EQ(Unicode::trimWhitespace("caf\u00E9"), "caf\u00E9");
}

// The one White_Space test that the command words, the missing-glyph check,
// the page check and trimWhitespace share: every space and line break of the
// property, and none of the invisible characters that only look like one.
TEST(Unicode, WhiteSpaceIsExactlyTheWhiteSpaceProperty) {
    for (char32_t c :
         {U'\t', U'\n', U'\v', U'\f', U'\r', U' ', U'\u0085', U'\u00A0', U'\u1680', U'\u2000',
          U'\u2007', U'\u200A', U'\u2028', U'\u2029', U'\u202F', U'\u205F', U'\u3000'})
        EXPECT_TRUE(UnicodeProperties::isWhiteSpace(c)) << std::hex << std::uint32_t(c);
    for (char32_t c : {U'a', U'0', U'\u0000', U'\u001F', U'\u00AD', U'\u180E', U'\u200B', U'\u200D',
                       U'\u2060', U'\uFEFF', U'\U0001F600'})
        EXPECT_FALSE(UnicodeProperties::isWhiteSpace(c)) << std::hex << std::uint32_t(c);
}

TEST(Unicode, SplitsLinesAtLineFeedsOnly) {
    using Lines = std::vector<std::string_view>;
    EXPECT_EQ(Unicode::splitLines(""), Lines{""});
    EXPECT_EQ(Unicode::splitLines("one"), Lines{"one"});
    EXPECT_EQ(Unicode::splitLines("a\nb\n"), (Lines{"a", "b", ""}));
    EXPECT_EQ(Unicode::splitLines("\n\na\r\nb\u2028c"), (Lines{"", "", "a\r", "b\u2028c"}));
}

TEST(Unicode, ValidatesUTF8Strictly) {
    EXPECT_TRUE(Unicode::isValidUTF8("plain"));
    EXPECT_TRUE(Unicode::isValidUTF8(precomposed));
    EXPECT_TRUE(Unicode::isValidUTF8("\xEF\xBF\xBD"));      // a real U+FFFD
    EXPECT_FALSE(Unicode::isValidUTF8("\xC3"));             // cut short
    EXPECT_FALSE(Unicode::isValidUTF8("\xC0\xAF"));         // overlong
    EXPECT_FALSE(Unicode::isValidUTF8("\xED\xA0\x80"));     // a surrogate
    EXPECT_FALSE(Unicode::isValidUTF8("\xF4\x90\x80\x80")); // past U+10FFFF
    EXPECT_FALSE(Unicode::isValidUTF8("caf\xE9"));          // Latin-1
}

TEST(Unicode, EnglishLanguageNamesComeFromLocaleData) {
    EXPECT_EQ(Unicode::englishLanguageName("xh"), "Xhosa");
    EXPECT_EQ(Unicode::englishLanguageName("zu"), "Zulu");
    EXPECT_EQ(Unicode::englishLanguageName("qqx"), std::nullopt);
    EXPECT_EQ(Unicode::englishLanguageName(""), std::nullopt);
    EXPECT_EQ(Unicode::englishLanguageName("en us"), std::nullopt);
}

} // namespace
} // namespace plumet
