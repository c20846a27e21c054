/*
 * Pins down BookIO's text formats and its forgiving readers by exact expectation. The writing
 * tests compare bookYAML, charactersYAML and pageYAML output character for character against a
 * sample book, a default Book and a few pages, so a change to key order, quoting, number
 * formatting or block scalars shows up at once. The reading tests feed short YAML texts through
 * BookIO::yaml and then strings, num, ordered and page. They check that a bad value falls back to
 * its own default without failing the file, and that only text that does not parse, or is not a
 * map, raises a badFile BookIOError.
 */
#include "Platform/YAML.hpp"
#include "Storage/BookIO.hpp"

#include <gtest/gtest.h>

namespace plumet {
namespace {

// Maps are filled out of language order ("aa" in sizes, de before en in backText), so the expected
// text shows keys written in the order of book.languages with others after; "no" is included
// because YAML 1.1 reads it as a boolean, and the expected output quotes it as a key and in the
// list.
Book sampleBook() {
    Book book;
    book.title = {{"en", "The Fox"}, {"de", "Der Fuchs"}, {"no", "Reven"}};
    book.languages = {"en", "de", "no"};
    book.trim = TrimSize::named("letter");
    book.style.size = 17.5;
    book.style.align = Align::left;
    book.sizes = {{"de", 16}, {"en", 17.25}, {"aa", 12}};
    book.cover.front = "images/cover.png";
    // "Back\ntext" holds a line break, so it is written as a "|-" block scalar while "Hinten"
    // stays a plain scalar.
    book.cover.backText = {{"de", "Hinten"}, {"en", "Back\ntext"}};
    book.artStyle = "Soft watercolour";
    book.characters = {
        CharacterSpec{.id = "fox", .names = {{"en", "Fox"}, {"de", "Fuchs"}}, .look = "Red fur"}};
    book.order = {"p01", "p02"};
    return book;
}

TEST(BookFormat, BookFileIsWrittenByteForByte) {
    // Only the shown layout passes: numbers in shortest form (16, not 16.0), text with spaces
    // quoted and single words plain, every style field written even at its default, and a cover
    // back key absent because cover.back is unset. Characters and art style do not appear; they go
    // to charactersYAML.
    EXPECT_EQ(BookIO::bookYAML(sampleBook()),
              "# A Talewick picture book. Plain text: edit by hand or with the app; the layout is "
              "re-checked on every change.\n"
              "title:\n"
              "  en: \"The Fox\"\n"
              "  de: \"Der Fuchs\"\n"
              "  \"no\": Reven\n"
              "languages: [en, de, \"no\"]\n"
              "trim: letter\n"
              "style:\n"
              "  font: Andika\n"
              "  size: 17.5\n"
              "  minSize: 14\n"
              "  lineHeight: 1.32\n"
              "  headingScale: 1.4\n"
              "  color: \"#2B2118\"\n"
              "  align: left\n"
              "  padding: 0.16\n"
              "  paragraphSpacing: 0.45\n"
              "# One text size per language edition, on every page (set by the fitter).\n"
              "sizes:\n"
              "  en: 17.25\n"
              "  de: 16\n"
              "  aa: 12\n"
              "cover:\n"
              "  front: images/cover.png\n"
              "  backColor: \"#F4EBD9\"\n"
              "  backText:\n"
              "    en: |-\n"
              "      Back\n"
              "      text\n"
              "    de: Hinten\n"
              "pages:\n"
              "  - p01\n"
              "  - p02\n");
}

// A default Book shows what the writer emits for empty values: empty maps as "{}", no sizes
// section or its comment line, no front image, and a bare "pages:" key for an empty order.
TEST(BookFormat, NewBookFilesAreWrittenByteForByte) {
    Book book;
    EXPECT_EQ(BookIO::bookYAML(book),
              "# A Talewick picture book. Plain text: edit by hand or with the app; the layout is "
              "re-checked on every change.\n"
              "title: {}\n"
              "languages: [en]\n"
              "trim: square-8.5\n"
              "style:\n"
              "  font: Andika\n"
              "  size: 18\n"
              "  minSize: 14\n"
              "  lineHeight: 1.32\n"
              "  headingScale: 1.4\n"
              "  color: \"#2B2118\"\n"
              "  align: center\n"
              "  padding: 0.16\n"
              "  paragraphSpacing: 0.45\n"
              "cover:\n"
              "  backColor: \"#F4EBD9\"\n"
              "  backText: {}\n"
              "pages:\n");
    // An empty character list is written as an indented flow "[]" under the key, not as
    // "characters: []".
    EXPECT_EQ(BookIO::charactersYAML(book),
              "# The art style and the characters. Every picture prompt includes these "
              "descriptions, so the pictures stay consistent.\n"
              "style: \"\"\n"
              "characters:\n"
              "  []\n");
    // Clearing languages still writes the key as an empty flow list; reading keeps "languages: []"
    // as empty, while a missing or non-list value reads as the default.
    book.languages = {};
    EXPECT_NE(BookIO::bookYAML(book).find("\nlanguages: []\n"), std::string::npos);
}

// Character names keep the order they were given (en before de), and the art style, which has
// spaces, is quoted.
TEST(BookFormat, CharactersFileIsWrittenByteForByte) {
    EXPECT_EQ(BookIO::charactersYAML(sampleBook()),
              "# The art style and the characters. Every picture prompt includes these "
              "descriptions, so the pictures stay consistent.\n"
              "style: \"Soft watercolour\"\n"
              "characters:\n"
              "  - id: fox\n"
              "    names:\n"
              "      en: Fox\n"
              "      de: Fuchs\n"
              "    look: \"Red fur\"\n");
}

// pageYAML receives only the page, so the keys of its text and image maps come out sorted (de
// before en here, fr before xh below) rather than in book language order; spread and picture are
// written because they are set.
TEST(BookFormat, PageFileIsWrittenByteForByte) {
    Page page{.id = "p01", .pageTemplate = Template::bottom, .image = "images/p01.png"};
    page.spread = SpreadSide::left;
    page.picture = "A fox in deep snow";
    page.blocks = {
        TextBlock{.id = "text1",
                  .fit = Fit::automatic,
                  .zone = {0.07, 0.63, 0.86, 0.31},
                  .text = {{"en", "Once upon a time."}, {"de", "Es war einmal\nein Fuchs."}}}};
    // Fit::automatic is written as "auto", and the zone as a four-number flow list.
    EXPECT_EQ(BookIO::pageYAML(page), "template: bottom\n"
                                      "image: images/p01.png\n"
                                      "spread: left\n"
                                      "picture: \"A fox in deep snow\"\n"
                                      "blocks:\n"
                                      "  - id: text1\n"
                                      "    fit: auto\n"
                                      "    zone: [0.07, 0.63, 0.86, 0.31]\n"
                                      "    text:\n"
                                      "      de: |-\n"
                                      "        Es war einmal\n"
                                      "        ein Fuchs.\n"
                                      "      en: \"Once upon a time.\"\n");

    Page other{.id = "p02", .pageTemplate = Template::cloud};
    other.images = {{"xh", "images/cover-xh.jpg"}, {"fr", "images/cover-fr.jpg"}};
    other.spreadSuggested = true;
    // The zone shows rounding on write: 0.12345 becomes 0.123 and 0.9996 becomes 1, with trailing
    // zeros dropped; a block with no text still writes "text: {}".
    other.blocks = {TextBlock{.id = "b", .fit = Fit::box, .zone = {0.12345, 0.9996, 0.5, 0}}};
    EXPECT_EQ(BookIO::pageYAML(other), "template: cloud\n"
                                       "images:\n"
                                       "  fr: images/cover-fr.jpg\n"
                                       "  xh: images/cover-xh.jpg\n"
                                       "spreadSuggested: true\n"
                                       "blocks:\n"
                                       "  - id: b\n"
                                       "    fit: box\n"
                                       "    zone: [0.123, 1, 0.5, 0]\n"
                                       "    text: {}\n");
    // With no image, spread, picture or blocks only the template and an empty flow block list are
    // written.
    EXPECT_EQ(BookIO::pageYAML(Page{.id = "p03", .pageTemplate = Template::picture}),
              "template: picture\nblocks: []\n");
}

TEST(BookFormat, DocumentLoadErrors) {
    // Empty or whitespace-only text is an empty map, not an error; the book-file tests rely on
    // this to load "" as a default Book.
    EXPECT_TRUE(BookIO::yaml("", "book.yaml").entries.empty());
    EXPECT_TRUE(BookIO::yaml(" \n\t\n", "book.yaml").entries.empty());
    struct Case {
        const char *text;
        const char *message;
    };
    // Each case raises badFile with the file name as prefix; a YAML parse error also carries the
    // line and column where parsing stopped, then the parser's own message.
    const Case cases[] = {
        {"# only a comment\n", "book.yaml: not a map"},
        {"- a\n- b\n", "book.yaml: not a map"},
        {"just text\n", "book.yaml: not a map"},
        {"yes: 1\n", "book.yaml: not a map"}, // a key that is not text
        {"a: [1\n", "book.yaml: 2:1: error: parser: while parsing a flow sequence in line 1, "
                    "column 4\ndid not find expected ',' or ']'"},
    };
    for (const Case &c : cases) {
        try {
            BookIO::yaml(c.text, "book.yaml");
            // Reached only when no exception was thrown, which fails the case and names its text.
            ADD_FAILURE() << c.text;
        } catch (const BookIOError &error) {
            EXPECT_EQ(std::string(error.what()), c.message);
            EXPECT_EQ(error.kind(), BookIOError::Kind::badFile);
        }
    }
}

TEST(BookFormat, ValueReadings) {
    auto node = [](const char *text) {
        // The lambda's deduced return type is a value, so the node is copied out before the
        // temporary document it was found in is destroyed.
        return *BookIO::yaml(std::string("v: ") + text, "x").find("v");
    };
    // strings turns a null pointer into an empty map, a lone scalar into an "en" entry, and a
    // map's scalars into text (a YAML boolean as "true", null as ""); a list gives an empty map.
    EXPECT_EQ(BookIO::strings(nullptr), TextMap{});
    EXPECT_EQ(BookIO::strings(&static_cast<const YAMLNode &>(node("My book"))),
              (TextMap{{"en", "My book"}}));
    YAMLNode map = node("{en: 12, de: yes, fr: ~}");
    EXPECT_EQ(BookIO::strings(&map), (TextMap{{"en", "12"}, {"de", "true"}, {"fr", ""}}));
    YAMLNode list = node("[a]");
    EXPECT_EQ(BookIO::strings(&list), TextMap{});

    struct Case {
        const char *text;
        std::optional<double> number;
    };
    // num accepts plain and quoted numerals, exponents and hex, but refuses infinities, NaN, text
    // that overflows a double, a leading space, a decimal comma, booleans, lists and null; "+2."
    // still reads as 2.
    const Case cases[] = {
        {"17", 17},
        {"\"17\"", 17},
        {"17.5", 17.5},
        {"'-1.5e2'", -150},
        {"0x10", 16},
        {"big", std::nullopt},
        {"\"1,5\"", std::nullopt},
        {".inf", std::nullopt},
        {".nan", std::nullopt},
        {"\"inf\"", std::nullopt},
        {"\"1e999\"", std::nullopt},
        {"\" 17\"", std::nullopt},
        {"true", std::nullopt},
        {"[1]", std::nullopt},
        {"~", std::nullopt},
        {"\"+2.\"", 2},
    };
    for (const Case &c : cases) {
        YAMLNode value = node(c.text);
        EXPECT_EQ(BookIO::num(&value), c.number) << c.text;
    }
    // ordered puts keys first in the order of the language list (en, then de; fr is absent and
    // skipped), then the rest alphabetically (aa, zz).
    EXPECT_EQ(BookIO::ordered({"zz", "de", "aa", "en"}, {"en", "fr", "de"}),
              (std::vector<std::string>{"en", "de", "aa", "zz"}));
}

TEST(BookFormat, PageReadingFallsBackKeyByKey) {
    // Every key here is bad in its own way, and each falls back alone: the page keeps the id it
    // was given, not one from the file.
    Page p = BookIO::page("p07", BookIO::yaml("template: fullbleed\n"
                                              "image: 42\n"
                                              "picture: 42\n"
                                              "spread: middle\n"
                                              "spreadSuggested: \"true\"\n"
                                              "blocks:\n"
                                              "  - just text\n"
                                              "  - fit: Bubble\n"
                                              "    zone: [0.9, 0.9, 0.5, 0.5]\n"
                                              "  - zone: [0.1, 0.2, 0.3]\n"
                                              "    text: Hello\n"
                                              "  - id: 5\n"
                                              "    fit: box\n"
                                              "    zone: [-0.1, 0, 0.01, 2]\n"
                                              "  - zone: [0.1, 0.2, 0.3, wide]\n"
                                              "  - zone: [0.1, 0.2, .nan, 0.3]\n",
                                              "pages/p07.yaml"));
    EXPECT_EQ(p.id, "p07");
    // "fullbleed" is no known template, so the default bottom template is used.
    EXPECT_EQ(p.pageTemplate, Template::bottom);
    // image accepts the number 42 as the text "42", but picture does not and reads as empty; a
    // quoted "true" is no boolean, so spreadSuggested stays false.
    EXPECT_EQ(p.image, "42");
    EXPECT_EQ(p.picture, "");
    EXPECT_EQ(p.spread, std::nullopt);
    EXPECT_FALSE(p.spreadSuggested);
    ASSERT_EQ(p.blocks.size(), 5u);
    NRect bottom{0.07, 0.63, 0.86, 0.31};
    // Block ids default to "text" plus the element's position counted from one, so the skipped
    // plain-text element still takes position 1; "Bubble" does not match case for case and falls
    // back to automatic.
    EXPECT_EQ(p.blocks[0].id, "text2");
    EXPECT_EQ(p.blocks[0].fit, Fit::automatic);
    // x and y are clamped so the zone fits inside the page: with width and height 0.5, 0.9 becomes
    // 1 - 0.5 = 0.5.
    EXPECT_EQ(p.blocks[0].zone, (NRect{0.5, 0.5, 0.5, 0.5}));
    EXPECT_EQ(p.blocks[1].id, "text3"); // counts the skipped first element too
    // A zone with three numbers is rejected whole and replaced by the template's default zone,
    // shown here as the bottom one.
    EXPECT_EQ(p.blocks[1].zone, bottom);
    EXPECT_EQ(p.blocks[1].text, (TextMap{{"en", "Hello"}}));
    EXPECT_EQ(p.blocks[2].id, "5");
    EXPECT_EQ(p.blocks[2].fit, Fit::box);
    // Trace of [-0.1, 0, 0.01, 2]: x is raised to 0, width to the smallest of 0.02, and height
    // lowered to 1.
    EXPECT_EQ(p.blocks[2].zone, (NRect{0, 0, 0.02, 1}));
    EXPECT_EQ(p.blocks[3].zone, bottom);
    EXPECT_EQ(p.blocks[4].zone, bottom); // not finite: no number

    // "yes" is a YAML 1.1 boolean, so spreadSuggested reads true here, unlike the quoted "true"
    // above.
    Page picture = BookIO::page("p08", BookIO::yaml("template: picture\nspreadSuggested: yes\n"
                                                    "spread: right\nblocks:\n  - id: a\n",
                                                    "pages/p08.yaml"));
    EXPECT_TRUE(picture.spreadSuggested);
    EXPECT_EQ(picture.spread, SpreadSide::right);
    ASSERT_EQ(picture.blocks.size(), 1u);
    // A block without a zone on the picture template gets that template's default zone.
    EXPECT_EQ(picture.blocks[0].zone, (NRect{0.10, 0.65, 0.80, 0.30}));
}

} // namespace
} // namespace plumet
