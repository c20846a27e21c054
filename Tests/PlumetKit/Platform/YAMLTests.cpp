#include "Platform/YAML.hpp"

#include "Base/ReceivedLimits.hpp"
#include "Base/Unicode.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace plumet {
namespace {

using Kind = YAMLNode::Kind;

YAMLNode valueOf(const std::string &scalar) {
    std::optional<YAMLNode> document = YAML::load("v: " + scalar + "\n");
    EXPECT_TRUE(document && document->find("v")) << scalar;
    return document && document->find("v") ? *document->find("v") : YAMLNode{};
}

TEST(YAML, PlainScalarsResolveTheYAML11Way) {
    struct Case {
        const char *scalar;
        Kind kind;
    };
    const Case cases[] = {
        {"~", Kind::null},
        {"null", Kind::null},
        {"Null", Kind::null},
        {"NULL", Kind::null},
        {"", Kind::null},
        {"nULL", Kind::text},
        {"yes", Kind::boolean},
        {"No", Kind::boolean},
        {"OFF", Kind::boolean},
        {"on", Kind::boolean},
        {"True", Kind::boolean},
        {"yEs", Kind::text},
        {"y", Kind::text},
        {"n", Kind::text},
        {"0x1F", Kind::integer},
        {"0o17", Kind::integer},
        {"017", Kind::integer},
        {"0b101", Kind::integer},
        {"1_000", Kind::integer},
        {"-42", Kind::integer},
        {"1:30", Kind::integer},
        {"08", Kind::text},
        {"1.5", Kind::floating},
        {"1.", Kind::floating},
        {".5", Kind::floating},
        {"-1.5e+3", Kind::floating},
        {".inf", Kind::floating},
        {"-.Inf", Kind::floating},
        {".NaN", Kind::floating},
        {"1:30.5", Kind::floating},
        {"2024-01-01", Kind::timestamp},
        {"2001-12-14t21:59:43.10-05:00", Kind::timestamp},
        {"square-8.5", Kind::text},
        {"p01", Kind::text},
        {"\"yes\"", Kind::text},
        {"'12'", Kind::text},
        {"!!str 12", Kind::text},
        {"!!int \"12\"", Kind::integer},
        {"nb", Kind::text},
        {"inf", Kind::text},
        {"1.2.3", Kind::text},
    };
    for (const Case &c : cases)
        EXPECT_EQ(valueOf(c.scalar).kind, c.kind) << c.scalar;
}

TEST(YAML, ResolvedValues) {
    EXPECT_EQ(valueOf("0x1F").integer, 31);
    EXPECT_EQ(valueOf("0o17").integer, 15);
    EXPECT_EQ(valueOf("017").integer, 15);
    EXPECT_EQ(valueOf("-0b101").integer, -5);
    EXPECT_EQ(valueOf("1_000").integer, 1000);
    EXPECT_EQ(valueOf("1:30").integer, 90);
    EXPECT_EQ(valueOf("190:20:30").integer, 685230);
    EXPECT_DOUBLE_EQ(valueOf("1:30.5").floating, 90.5);
    EXPECT_DOUBLE_EQ(valueOf("-1.5e+3").floating, -1500);
    EXPECT_DOUBLE_EQ(valueOf("1.").floating, 1);
    EXPECT_TRUE(std::isinf(valueOf("-.inf").floating) && valueOf("-.inf").floating < 0);
    EXPECT_TRUE(std::isnan(valueOf(".nan").floating));
    EXPECT_TRUE(valueOf("Yes").boolean);
    EXPECT_FALSE(valueOf("off").boolean);
    EXPECT_EQ(valueOf("'it''s'").text, "it's");
    EXPECT_EQ(valueOf("\"caf\\u00e9\\n\"").text, "caf\u00E9\n");
    EXPECT_EQ(valueOf("8.5").text, "8.5"); // the text as written stays with every scalar
    // Past 64 bits an integer is no integer.
    EXPECT_EQ(valueOf("99999999999999999999").kind, Kind::text);
}

TEST(YAML, MapsListsAndKeys) {
    std::optional<YAMLNode> doc =
        YAML::load("a: [1, two]\nb:\n  c: |-\n    x\n    y\nno: 3\na: again\n");
    ASSERT_TRUE(doc);
    EXPECT_FALSE(doc->isTextKeyedMap());      // "no" is a boolean key
    EXPECT_EQ(doc->find("a")->text, "again"); // a key given twice: the later one
    EXPECT_EQ(doc->find("b")->find("c")->text, "x\ny");
    EXPECT_EQ(doc->find("missing"), nullptr);

    std::optional<YAMLNode> list = YAML::load("- 1\n- [a, b]\n");
    ASSERT_TRUE(list && list->isList());
    EXPECT_EQ(list->items[1].items[1].text, "b");
    EXPECT_EQ(YAML::load("# only a comment\n"), std::nullopt);
}

// One long text given an anchor and repeated through aliases in a list.
std::string repeatedText(std::size_t textBytes, int aliases) {
    std::string text = "a: &a " + std::string(textBytes, 'x') + "\nb: [";
    for (int i = 0; i < aliases; ++i)
        text += i ? ", *a" : "*a";
    return text + "]\n";
}

TEST(YAML, AliasesExpandButAreBounded) {
    std::optional<YAMLNode> doc = YAML::load("base: &b {size: 17}\ncopy: *b\n");
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->find("copy")->find("size")->integer, 17);
    std::optional<YAMLNode> few = YAML::load(repeatedText(1 << 20, 4));
    ASSERT_TRUE(few);
    ASSERT_EQ(few->find("b")->items.size(), 4u);
    EXPECT_EQ(few->find("b")->items[3].text, std::string(1 << 20, 'x'));

    // Each level doubles nine times over: 9^8 nodes if expanded without bound.
    std::string laughs = "a: &a [x, x, x, x, x, x, x, x, x]\n";
    for (char level = 'b'; level <= 'i'; ++level) {
        std::string previous(1, static_cast<char>(level - 1));
        laughs += std::string(1, level) + ": &" + level + " [";
        for (int i = 0; i < 9; ++i)
            laughs += (i ? ", *" : "*") + previous;
        laughs += "]\n";
    }
    // Anchors nested in anchors keep one copy per level.
    std::string nested;
    for (int level = 0; level < 150; ++level)
        nested += "&l" + std::to_string(level) + " [";
    for (int i = 0; i < 2000; ++i)
        nested += "x, ";
    nested += "x" + std::string(150, ']');
    struct Case {
        const char *name;
        std::string text;
    };
    const Case cases[] = {
        {"nodes multiplied", laughs},
        {"nested anchors", nested},
        // Few nodes, but a hundred copies of a megabyte.
        {"one long text copied", repeatedText(1 << 20, 100)},
    };
    for (const Case &c : cases) {
        try {
            YAML::load(c.text);
            ADD_FAILURE() << c.name << ": expanded without bound";
        } catch (const YAMLError &error) {
            EXPECT_NE(std::string(error.what())
                          .find("composer: the document is too large after expanding aliases"),
                      std::string::npos)
                << c.name;
        }
    }

    std::string deep(5000, '[');
    deep += std::string(5000, ']');
    EXPECT_THROW(YAML::load(deep), YAMLError);
}

// A book file within the largest a book file may be is read whole, however
// long its one text (here a quarter of that, already more than the bound on
// texts once was): the bound on texts copied through aliases is never below
// it.
TEST(YAML, ABookFileWithinItsLimitIsReadWhatever) {
    const std::size_t longest = ReceivedLimits::largestBookFile / 4 + 1;
    std::optional<YAMLNode> doc = YAML::load("text: " + std::string(longest, 'x') + "\n");
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->find("text")->text.size(), longest);
}

TEST(YAML, ErrorsNameLineColumnStageAndShowACaret) {
    struct Case {
        const char *text;
        const char *description;
    };
    const Case cases[] = {
        {"a: b\n  c: d\n",
         "2:4: error: scanner: mapping values are not allowed in this context:\n  c: d\n   ^"},
        {"- a\nb: c\n", "2:1: error: parser: while parsing a block collection in line 1, column 1\n"
                        "did not find expected '-' indicator:\nb: c\n^"},
        {"a: *nope\n", "1:4: error: composer: found undefined alias:\na: *nope\n   ^"},
        {"a: b\n---\nc: d\n", "2:1: error: composer: expected a single document in the stream, "
                              "but found another document:\n---\n^"},
        {"a: \x7F\n", "1:4: error: reader: control characters are not allowed:\na: \x7F\n   ^"},
        // A tab before the column stands as a tab in the pointer line, so
        // that tab stops keep the pointer under its character.
        {"a:\n  b: x\t\tc: d\n",
         "2:10: error: scanner: mapping values are not allowed in this context:\n  b: x\t\tc: d\n"
         "      \t\t ^"},
        // A fault at the file's end lies on an empty line: nothing to quote
        // and nothing to point at, and no colon leading to them.
        {"a: [1\n", "2:1: error: parser: while parsing a flow sequence in line 1, column 4\n"
                    "did not find expected ',' or ']'"},
        {"a: 'open\n", "2:1: error: scanner: while scanning a quoted scalar in line 1, column 4\n"
                       "found unexpected end of stream"},
    };
    for (const Case &c : cases) {
        try {
            YAML::load(c.text);
            ADD_FAILURE() << "parsed: " << c.text;
        } catch (const YAMLError &error) {
            EXPECT_EQ(std::string(error.what()), c.description);
        }
    }
}

std::string repeated(std::string_view text, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i)
        out += text;
    return out;
}

// A refused file with one long line quotes 40 characters on each side of the
// column, cut between characters, with "…" where the line goes on.
TEST(YAML, ErrorsQuoteALongLineAroundTheColumn) {
    const std::size_t n = 300000;
    const std::string x(n, 'x');
    const std::string y(n, 'y');
    const std::string mixed = repeated("é😀文", 50); // 2-, 4- and 3-byte characters
    const std::string col = std::to_string(n + 3);
    struct Case {
        const char *what;
        std::string text;
        std::string description;
    };
    const Case cases[] = {
        {"in the middle", "a: b\n  " + x + ": " + y + "\n",
         "2:" + col + ": error: scanner: mapping values are not allowed in this context:\n…" +
             std::string(40, 'x') + ": " + std::string(39, 'y') + "…\n" + std::string(41, ' ') +
             "^"},
        {"at the start", "- a\nb: " + y + "\n",
         "2:1: error: parser: while parsing a block collection in line 1, column 1\n"
         "did not find expected '-' indicator:\nb: " +
             std::string(38, 'y') + "…\n^"},
        {"at the end", "a: " + x + "\x7F\n",
         "1:" + std::to_string(n + 4) + ": error: reader: control characters are not allowed:\n…" +
             std::string(40, 'x') + "\x7F\n" + std::string(41, ' ') + "^"},
        {"multi-byte characters at the cut", "a: b\n  " + mixed + ": " + mixed + "\n",
         "2:153: error: scanner: mapping values are not allowed in this context:\n…文" +
             repeated("é😀文", 13) + ": " + repeated("é😀文", 13) + "…\n" + std::string(41, ' ') +
             "^"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            YAML::load(c.text);
            ADD_FAILURE() << "parsed";
        } catch (const YAMLError &error) {
            EXPECT_EQ(std::string(error.what()), c.description);
            EXPECT_TRUE(Unicode::isValidUTF8(error.what()));
        }
    }
}

} // namespace
} // namespace plumet
