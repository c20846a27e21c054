/*
 * Checks the text-block verbs (text, set-text, zone, fit, add-block, remove-block) by running
 * short scripts through the command runner. One parameterised suite covers successful runs: each
 * case gives a script, its expected log lines, an edit that turns the starting page book into the
 * expected one, and the page ids it should touch. A second suite covers failing scripts and their
 * exact messages. A last test runs a runner whose edition is not English, to see where text goes
 * and how the book's edition list grows.
 */
#include "Commands/CommandRunner.hpp"
#include "PageBook.hpp"

#include <gtest/gtest.h>

namespace plumet {
namespace {

using testing::pageOf;

// Uses at(), so a case naming a block index the page lacks throws instead of reading past the end.
TextBlock &blockOf(Book &book, const char *page, std::size_t index = 0) {
    return pageOf(book, page).blocks.at(index);
}

class TextBlockVerbTest : public ::testing::TestWithParam<testing::PageVerbCase> {};

// The test's name says that each case is checked for the changed book, the log and the touched
// pages.
TEST_P(TextBlockVerbTest, ChangesTheBookLogsAndTouches) { testing::expectRun(GetParam()); }

const testing::PageVerbCase textBlockCases[] = {
    // text: into the first block in the runner's edition, or a named block or
    // edition; a page without blocks gets one.
    {"text 1 <<< Hi there >>>",
     {"Page 1: new English text."},
     [](Book &b) { blockOf(b, "p01").text.insert_or_assign("en", "Hi there"); },
     {"p01"}},
    {"set-text 1 <<<\nLine one\n\nLine two\n>>>",
     {"Page 1: new English text."},
     [](Book &b) { blockOf(b, "p01").text.insert_or_assign("en", "Line one\n\nLine two"); },
     {"p01"}},
    {"text 1 <<<>>>",
     {"Page 1: new English text."},
     [](Book &b) { blockOf(b, "p01").text.insert_or_assign("en", ""); },
     {"p01"}},
    {"text 3 <<< Under the tree >>>",
     {"Page 3: new English text."},
     [](Book &b) {
         // Page 3 gets no block of its own here: the expected state switches it to the bottom
         // template and gives it a single block "text" in that template's default zone.
         Page &page = pageOf(b, "p03");
         page.pageTemplate = Template::bottom;
         TextBlock block{.id = "text", .zone = *defaultZone(Template::bottom)};
         block.text.insert_or_assign("en", "Under the tree");
         page.blocks = {block};
     },
     {"p03"}},
    {"text 2 fr <<< Le renard >>>",
     {"Page 2: new French text."},
     [](Book &b) {
         blockOf(b, "p02").text.insert_or_assign("fr", "Le renard");
         // Writing a French text also adds "fr" to the book's editions.
         b.languages.push_back("fr");
     },
     {"p02"}},
    // A block named like a language code is found as a block.
    {"text 4 en <<< On top >>>",
     {"Page 4: new English text."},
     [](Book &b) { blockOf(b, "p04", 1).text.insert_or_assign("en", "On top"); },
     {"p04"}},
    {"text 4 de en <<< Oben >>>",
     {"Page 4: new German text."},
     [](Book &b) {
         // With two words before the text, "de" is taken as the edition and "en" as the block, so
         // the German text goes into page 4's second block.
         blockOf(b, "p04", 1).text.insert_or_assign("de", "Oben");
         b.languages.push_back("de");
     },
     {"p04"}},
    {"text 5 text2 <<< Five again >>>",
     {"Page 5: new English text."},
     [](Book &b) { blockOf(b, "p05").text.insert_or_assign("en", "Five again"); },
     {"p05"}},
    {"text loose fr de <<< Lose >>>",
     {"Page 0: new German text."},
     [](Book &b) {
         // The page id "loose" is logged as Page 0, "fr" names its first block and "de" is the
         // edition.
         blockOf(b, "loose").text.insert_or_assign("de", "Lose");
         b.languages.push_back("de");
     },
     {"loose"}},

    // zone by numbers: fractions or percent, clamped into the page.
    {"zone 1 text 10 60 80 30",
     {"Page 1: text zone moved."},
     [](Book &b) {
         // Here the numbers are read as percent: 10 60 80 30 becomes 0.1 0.6 0.8 0.3.
         blockOf(b, "p01").zone = NRect{0.1, 0.6, 0.8, 0.3};
     },
     {"p01"}},
    {"zone 1 text 0.1 0.6 0.8 0.3",
     {"Page 1: text zone moved."},
     [](Book &b) {
         blockOf(b, "p01").zone = NRect{0.1, 0.6, 0.8, 0.3};
     },
     {"p01"}},
    {"zone 1 text 0.5 0.5 0.9 0.9",
     {"Page 1: text zone moved."},
     [](Book &b) {
         // 0.5 + 0.9 overruns the page, so the size is kept and the corner moves back: x = y = 1 −
         // 0.9 = 0.1.
         blockOf(b, "p01").zone = NRect{1 - 0.9, 1 - 0.9, 0.9, 0.9};
     },
     {"p01"}},
    {"zone 1 text -0.2 0.1 0 5e-1",
     {"Page 1: text zone moved."},
     [](Book &b) {
         // Negative x is clamped to 0, "5e-1" is read as 0.5, and a width of 0 comes out as 0.02.
         blockOf(b, "p01").zone = NRect{0, 0.1, 0.02, 0.5};
     },
     {"p01"}},
    {"zone 4 en 0 0 1 1",
     {"Page 4: text zone moved."},
     [](Book &b) {
         blockOf(b, "p04", 1).zone = NRect{0, 0, 1, 1};
     },
     {"p04"}},

    // fit names are lower case words.
    {"fit 1 text box",
     {"Page 1: text box."},
     [](Book &b) { blockOf(b, "p01").fit = Fit::box; },
     {"p01"}},
    {"fit 4 en bubble",
     {"Page 4: text bubble."},
     [](Book &b) { blockOf(b, "p04", 1).fit = Fit::bubble; },
     {"p04"}},
    {"fit 1 text auto", {"Page 1: text auto."}, [](Book &) {}, {"p01"}},

    // add-block: a made-up free id, the template's place unless four numbers
    // are given, which are never taken as percent.
    {"add-block 1",
     {"Page 1: new text block text2."},
     [](Book &b) {
         // No four numbers are given, so the new block "text2" takes the default zone of the
         // bottom template.
         pageOf(b, "p01").blocks.push_back(
             TextBlock{.id = "text2", .zone = *defaultZone(Template::bottom)});
     },
     {"p01"}},
    {"add-block 5\nadd-block 5",
     {"Page 5: new text block text2b.", "Page 5: new text block text3."},
     [](Book &b) {
         // Page 5 already has a block named "text2", so the first new id is "text2b" and the next
         // one is "text3".
         pageOf(b, "p05").blocks.push_back(
             TextBlock{.id = "text2b", .zone = *defaultZone(Template::cloud)});
         pageOf(b, "p05").blocks.push_back(
             TextBlock{.id = "text3", .zone = *defaultZone(Template::cloud)});
     },
     {"p05"}},
    {"add-block 3",
     {"Page 3: new text block text1."},
     [](Book &b) {
         // The zone is given as plain numbers here, not as a template default.
         pageOf(b, "p03").blocks.push_back(
             TextBlock{.id = "text1", .zone = {0.07, 0.63, 0.86, 0.31}});
     },
     {"p03"}},
    {"add-block 1 place 0.1 0.1 0.5 0.2",
     {"Page 1: new text block text2."},
     [](Book &b) {
         pageOf(b, "p01").blocks.push_back(TextBlock{.id = "text2", .zone = {0.1, 0.1, 0.5, 0.2}});
     },
     {"p01"}},
    {"add-block 1 place 10 10 50 20",
     {"Page 1: new text block text2."},
     [](Book &b) {
         // After "place", 10 10 50 20 are taken as fractions, not as percent, so the zone is
         // clamped to the whole page.
         pageOf(b, "p01").blocks.push_back(TextBlock{.id = "text2", .zone = {0, 0, 1, 1}});
     },
     {"p01"}},
    {"add-block 1 place 0.1 top 0.5 0.2",
     {"Page 1: new text block text2."},
     [](Book &b) {
         // A word among the four places ("top") does not make the command fail; the block falls
         // back to the template's zone.
         pageOf(b, "p01").blocks.push_back(
             TextBlock{.id = "text2", .zone = *defaultZone(Template::bottom)});
     },
     {"p01"}},

    // remove-block removes every block of the name, and logs even none.
    {"remove-block 4 en",
     {"Page 4: removed text block en."},
     [](Book &b) { pageOf(b, "p04").blocks.pop_back(); },
     {"p04"}},
    {"remove-block 1 nosuchblock",
     {"Page 1: removed text block nosuchblock."},
     [](Book &) {},
     {"p01"}},
};

// Each entry of textBlockCases becomes its own test instance, named by its index.
INSTANTIATE_TEST_SUITE_P(TextBlocks, TextBlockVerbTest, ::testing::ValuesIn(textBlockCases));

class TextBlockVerbErrorTest : public ::testing::TestWithParam<testing::PageErrorCase> {};

TEST_P(TextBlockVerbErrorTest, FailsWithItsMessageAndChangesNothing) {
    // The test's name says that a failing script must give its message and leave the book
    // unchanged.
    testing::expectFailure(GetParam());
}

// An unknown block in "zone" or "fit" with numbers or a fit name gives the usage line, not the "no
// text block" message.
const char *const zoneUsage = "zone: use  zone <page> <block> <x> <y> <w> <h>";
const char *const fitUsage = "fit: use  fit <page> <block> auto|bubble|box";

// The text must sit between <<< and >>>. A missing page name is reported as the empty name. nan,
// inf and hex numbers are refused as zone values, and fit names are matched case-sensitively.
const testing::PageErrorCase textBlockErrorCases[] = {
    {"text 1", "text: give the text between <<< and >>>."},
    {"text 1 some words", "text: give the text between <<< and >>>."},
    {"text 99 <<< Hi >>>", "No page \"99\"."},
    {"text <<< Hi >>>", "No page \"\"."},
    {"text 1 nosuchblock <<< Hi >>>", "Page 1 has no text block \"nosuchblock\"."},
    // A code that is neither an edition nor a common one names a block.
    {"text 1 xh <<< Molo >>>", "Page 1 has no text block \"xh\"."},
    {"text 3 caption <<< Hi >>>", "Page 3 has no text block \"caption\"."},
    {"zone 1 text 0 0 1", zoneUsage},
    {"zone 1 nosuchblock 0 0 1 1", zoneUsage},
    {"zone 1 text left 0 1 1", zoneUsage},
    {"zone 1 text nan 0 1 1", zoneUsage},
    {"zone 1 text 0 0 inf 1", zoneUsage},
    {"zone 1 text 0x1 0 1 1", zoneUsage},
    {"zone 1 text auto again", zoneUsage},
    {"zone 1", zoneUsage},
    {"zone 99 text 0 0 1 1", "No page \"99\"."},
    {"zone 1 nosuchblock auto", "Page 1 has no text block \"nosuchblock\"."},
    {"zone 99 text auto", "No page \"99\"."},
    {"fit 1 text Bubble", fitUsage},
    {"fit 1 text", fitUsage},
    {"fit 1 nosuchblock box", fitUsage},
    {"fit 99 text box", "No page \"99\"."},
    {"add-block 99", "No page \"99\"."},
    {"remove-block 1", "remove-block: use  remove-block <page> <block>"},
    {"remove-block", "No page \"\"."},
};

INSTANTIATE_TEST_SUITE_P(TextBlocks, TextBlockVerbErrorTest,
                         ::testing::ValuesIn(textBlockErrorCases));

TEST(TextBlockVerbs, TextGoesToTheRunnersEditionAndMakesItAnEdition) {
    // The third argument makes "uk" the runner's edition, and the book path does not need to exist
    // for these verbs.
    CommandRunner runner(testing::pageBook(), "/nonexistent/book", "uk");
    runner.run("text 1 <<< Привіт >>>\ntext 2 <<< Лис >>>");
    EXPECT_EQ(*runner.book.pages.get("p01")->blocks[0].text.get("uk"), "Привіт");
    EXPECT_EQ(*runner.book.pages.get("p02")->blocks[0].text.get("uk"), "Лис");
    // "uk" is added once even though two commands write Ukrainian text, and it comes after the
    // existing "en".
    EXPECT_EQ(runner.book.languages, (std::vector<std::string>{"en", "uk"}));
    EXPECT_EQ(runner.log, (std::vector<std::string>{"Page 1: new Ukrainian text.",
                                                    "Page 2: new Ukrainian text."}));
}

} // namespace
} // namespace plumet
