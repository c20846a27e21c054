/*
 * Tests that YAMLWriter quotes, escapes and indents text so that YAML::load reads back the same
 * text, and that BookIO::fmt writes numbers the same way in any locale. Most tests write one key,
 * load the output and compare the text that comes back.
 */
#include "Platform/YAML.hpp"
#include "Storage/BookIO.hpp"
#include "Storage/YAMLWriter.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

namespace plumet {
namespace {

// What a YAML reader gives back for a value written by the writer.
YAMLNode readBack(const std::string &written, const char *key = "en") {
    std::optional<YAMLNode> doc = YAML::load(written);
    EXPECT_TRUE(doc && doc->isTextKeyedMap()) << written;
    const YAMLNode *value = doc ? doc->find(key) : nullptr;
    EXPECT_NE(value, nullptr) << written;
    // If the key is missing, an empty node is returned so the caller's comparisons fail instead of
    // dereferencing null.
    return value ? *value : YAMLNode{};
}

// Words a YAML reader takes as booleans or null ("no", "n", "Y", "off", "~"), dates, numbers,
// ".inf", "key: value", a leading "#", spaces and non-ASCII are quoted. "nb" is not such a word
// and stays plain, and "square-8.5" is plain while "8.5" is quoted.
TEST(YAMLWriter, ScalarsArePlainOnlyWhenTheyReadBackAsText) {
    struct Case {
        const char *text;
        const char *written;
    };
    const Case cases[] = {
        {"", "\"\""},
        {"no", "\"no\""},
        {"No", "\"No\""},
        {"n", "\"n\""},
        {"Y", "\"Y\""},
        {"off", "\"off\""},
        {"~", "\"~\""},
        {"NULL", "\"NULL\""},
        {"nb", "nb"},
        {"bottom", "bottom"},
        {"_cover", "_cover"},
        {"a/b.c#1-2", "a/b.c#1-2"},
        {"images/p01.png", "images/p01.png"},
        {"square-8.5", "square-8.5"},
        {"2024-01-01", "\"2024-01-01\""},
        {".inf", "\".inf\""},
        {"key: value", "\"key: value\""},
        {"#FFFFFF", "\"#FFFFFF\""},
        {"01", "\"01\""},
        {"8.5", "\"8.5\""},
        {"hello world", "\"hello world\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"a\\b", "\"a\\\\b\""},
        {"a/b c", "\"a/b c\""},
        {"caf\u00E9", "\"caf\u00E9\""},
        {"tab\there", "\"tab\\there\""},
        {"bell\a", "\"bell\\u0007\""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(YAMLWriter::scalar(c.text), c.written) << c.text;
}

TEST(YAMLWriter, EveryScalarReadsBackAsTheSameText) {
    const char *texts[] = {"",       "no",     "On",   "y",    "~",          "null",
                           "12",     "0x1F",   "1:30", ".nan", "2024-01-01", "- item",
                           "[a]",    "{a: b}", "a: b", "#x",   "&a",         "*a",
                           "!tag",   "|",      ">",    "'q'",  "\"q\"",      " lead",
                           "trail ", "%x",     "@x",   "`x",   "caf\u00E9",  "\u00E9t\u00E9"};
    for (const char *text : texts) {
        // A fresh writer for each text, so its output holds the single key readBack looks for.
        YAMLWriter w;
        w.kv("en", text);
        YAMLNode value = readBack(w.out);
        // The value must come back as text, not as a number, boolean or null.
        EXPECT_EQ(value.kind, YAMLNode::Kind::text) << text;
        EXPECT_EQ(value.text, text);
    }
}

TEST(YAMLWriter, CharactersAReaderRefusesOrBreaksOnAreEscaped) {
    // A lone CR, NEL, LS, PS, DEL, a C1 control, U+FFFE/U+FFFF: without escapes
    // the file would not read back (or read back changed).
    const std::string texts[] = {"a\rb",
                                 "a\u0085b",
                                 "a\u2028b",
                                 "a\u2029b",
                                 "a\x7F"
                                 "b",
                                 "a\u0090b",
                                 "a\uFFFEb",
                                 "a\uFFFFb",
                                 "a\x01z",
                                 "line one\nline\rtwo",
                                 "first\n\u2028second",
                                 "x\ny\u0085"};
    for (const std::string &text : texts) {
        YAMLWriter w;
        w.block("en", text);
        // The only newline is the last character, so the text was written as one escaped line and
        // not as a literal block.
        EXPECT_EQ(w.out.find('\n'), w.out.size() - 1) << "written on one line: " << w.out;
        YAMLNode value = readBack(w.out);
        EXPECT_EQ(value.text, text);
    }
    YAMLWriter w;
    w.kv("en", "a\u2028b");
    EXPECT_EQ(w.out, "en: \"a\\u2028b\"\n");
}

TEST(YAMLWriter, IllFormedUTF8IsWrittenAsReplacementCharacters) {
    YAMLWriter w;
    // The lone byte 0xE9 is not valid UTF-8 and becomes U+FFFD.
    w.kv("en", "caf\xE9");
    EXPECT_EQ(w.out, "en: \"caf\uFFFD\"\n");
    YAMLWriter b;
    b.block("en", "one\ntwo\xFF");
    EXPECT_EQ(readBack(b.out).text, "one\ntwo\uFFFD");
}

TEST(YAMLWriter, KeysAreQuotedLikeValuesWhenNeeded) {
    YAMLWriter w;
    w.map("title", TextMap{{"no", "Norsk"}, {"en", "English"}, {"on", "x"}, {"#x", "z"}});
    // Keys are sorted ascending by byte, so "#x" (0x23) comes before "en", and "no" and "on" are
    // quoted as values would be.
    EXPECT_EQ(w.out, "title:\n  \"#x\": z\n  en: English\n  \"no\": Norsk\n  \"on\": x\n");
    std::optional<YAMLNode> doc = YAML::load(w.out);
    ASSERT_TRUE(doc);
    const YAMLNode *title = doc->find("title");
    ASSERT_TRUE(title && title->isTextKeyedMap());
    EXPECT_EQ(title->find("no")->text, "Norsk");
}

TEST(YAMLWriter, BlocksWriteOneLineOrALiteral) {
    struct Case {
        std::string value;
        std::string written;
        std::string readsBack;
    };
    // A tab becomes four spaces, CRLF becomes LF, and trailing spaces on each line are dropped,
    // U+3000 included. "|-" drops the final line break. A first line that starts blank or indented
    // needs the indentation digit, as in "|2-". A lone "\n" reads back as empty text.
    const Case cases[] = {
        {"One line", "en: \"One line\"\n", "One line"},
        {"A\tB", "en: \"A    B\"\n", "A    B"},
        {"Word", "en: Word\n", "Word"},
        {"First\nSecond\n", "en: |-\n  First\n  Second\n\n", "First\nSecond"},
        {"First\r\nSecond\r\n", "en: |-\n  First\n  Second\n\n", "First\nSecond"},
        {"\n  indented\nnext  ", "en: |2-\n\n    indented\n  next\n", "\n  indented\nnext"},
        {"a \nb\u3000\n \n# c", "en: |-\n  a\n  b\n\n  # c\n", "a\nb\n\n# c"},
        {"\n", "en: |-\n\n\n", ""},
    };
    for (const Case &c : cases) {
        YAMLWriter w;
        w.block("en", c.value);
        EXPECT_EQ(w.out, c.written);
        EXPECT_EQ(readBack(w.out).text, c.readsBack);
    }
}

TEST(YAMLWriter, BlocksIndentWithTheirKey) {
    YAMLWriter w;
    w.line("text:");
    // Lines written inside nested get two more spaces, so the block's lines sit two further in
    // than its key, and the indent is back to "" afterwards.
    w.nested(2, [&] { w.block("de", "Es war einmal\nein Fuchs."); });
    w.line("after: x");
    EXPECT_EQ(w.out, "text:\n  de: |-\n    Es war einmal\n    ein Fuchs.\nafter: x\n");
    EXPECT_EQ(w.indent, "");
}

TEST(YAMLWriter, MapsFollowThePreferredOrderThenAscending) {
    YAMLWriter empty;
    empty.map("backText", TextMap{});
    // An empty map is written as "{}" on the key's line.
    EXPECT_EQ(empty.out, "backText: {}\n");

    YAMLWriter w;
    std::vector<std::string> order{"fr", "xx", "fr"};
    // Preferred keys come first, skipping "xx", which the map lacks, and the repeated "fr". The
    // rest follow ascending: de, then en.
    w.map("title", TextMap{{"fr", "Bonjour"}, {"en", "Hello"}, {"de", "Hallo"}}, &order);
    EXPECT_EQ(w.out, "title:\n  fr: Bonjour\n  de: Hallo\n  en: Hello\n");
}

// Values are rounded to three decimals with trailing zeros dropped, for example 2/3 → "0.667".
// When only zeros remain after the point, the point stays: 1.0004 → "1.". -0.0 is written as "0".
TEST(BookIOFormat, NumbersHaveAtMostThreeDecimalsWhateverTheLocale) {
    struct Case {
        double value;
        const char *text;
    };
    const Case cases[] = {
        {18.0, "18"},   {0, "0"},       {-0.0, "0"},        {-3, "-3"},
        {1.32, "1.32"}, {0.45, "0.45"}, {2.0 / 3, "0.667"}, {-0.5, "-0.5"},
        {0.07, "0.07"}, {1.0004, "1."}, {0.0002, "0."},     {1e15, "1000000000000000"},
        {12.5, "12.5"},
    };
    // A GUI toolkit may switch the process to a locale with a decimal comma.
    const char *saved = std::setlocale(LC_ALL, nullptr);
    // setlocale's returned string may be overwritten by the next call, so it is copied before
    // switching.
    std::string savedLocale = saved ? saved : "C";
    // If this locale is not installed, setlocale fails and the cases run in the current locale.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    for (const Case &c : cases)
        EXPECT_EQ(BookIO::fmt(c.value), c.text) << c.value;
    // The locale is restored so later tests in the process see the one they started with.
    std::setlocale(LC_ALL, savedLocale.c_str());

    // Not finite: written so that it reads back as absent, never as a number.
    for (double odd : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        // Whatever fmt writes for NaN or ±infinity, num must read it back as absent.
        YAMLNode node = readBack("en: " + BookIO::fmt(odd) + "\n");
        EXPECT_EQ(BookIO::num(&node), std::nullopt);
    }
}

} // namespace
} // namespace plumet
