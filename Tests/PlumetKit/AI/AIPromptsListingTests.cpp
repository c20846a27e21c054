/*
 * Tests AIPrompts::listing, which writes a book out as text for an AI prompt: a BOOK header, the
 * edition's text size, the art style, the characters, every page's blocks with their length and
 * capacity, and the problems from a CheckReport. The Listing fixture builds one English and German
 * book; each test changes the language, the report, the pages in focus or the compact flag and
 * compares the text, taking capacities from the same LayoutEngine the listing uses.
 */
#include "AI/AIPrompts.hpp"
#include "Check/CheckReport.hpp"
#include "Layout/LayoutEngine.hpp"

#include "AIEditFixtures.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <string>

namespace plumet {
namespace {

using testing::contains;
using testing::TemporaryFolder;

// A book in English and German: two characters, an art style, a two-page
// picture and a page with two blocks, one without German text.
class Listing : public ::testing::Test {
  protected:
    void SetUp() override {
        book = testing::textBook(4);
        book.title["de"] = "Der Fuchs";
        book.languages = {"en", "de"};
        // A size of its own for the German edition, shown as "16.5 pt" when listing de.
        book.sizes["de"] = 16.5;
        book.style.align = Align::left;
        book.artStyle = "Soft watercolour.";
        // The fox's names come out in the order given, "Fuchs / Fox"; the owl, with none, shows
        // "()".
        book.characters = {
            CharacterSpec{.id = "fox", .names = {{"de", "Fuchs"}, {"en", "Fox"}}, .look = "red"},
            CharacterSpec{.id = "owl", .look = "brown"},
        };
        book.pages["p02"].spread = SpreadSide::left;
        book.pages["p03"].spread = SpreadSide::right;
        book.pages["p03"].picture = "Fox and owl\nby the river";
        book.pages["p01"].blocks[0].text["de"] = "Seite 1\nText.";
        // This second block has English text only, so in German it lists as empty with its source.
        book.pages["p04"].blocks.push_back(TextBlock{
            .id = "second", .zone = NRect{0.1, 0.1, 0.8, 0.2}, .text = {{"en", "More."}}});
        book.pages["p04"].blocks[0].text["de"] = "Seite 4.";
    }

    // A fresh LayoutEngine is made on each call, so changes a test makes to the book are seen.
    std::string list(std::string_view lang, const CheckReport *report = nullptr,
                     const AIPrompts::PageSet &focus = {}, bool compact = false) {
        LayoutEngine engine(book, folder.path());
        return AIPrompts::listing(book, engine, lang, report, focus, compact);
    }

    int capacity(const std::string &page, std::size_t block, std::string_view lang) {
        LayoutEngine engine(book, folder.path());
        const Page &p = book.pages[page];
        return engine.capacity(p, p.blocks[block], lang);
    }

    TemporaryFolder folder;
    Book book;
};

// Only pages with a layout in the report show a fit state: p01 "fits", p04's second block "DOES
// NOT FIT". The overflow counts characters: "Über!" is five, though Ü takes two bytes. Of the
// issues, the info and the German error are left out; a book-wide issue and one on the unknown p99
// show no page, and p04 is named by its place, "page 4".
TEST_F(Listing, MainEditionWithFitStatesAndProblems) {
    CheckReport report;
    report.layouts[CheckReport::key("p01", "en")] =
        PageLayout{.blocks = {BlockLayout{.blockID = "text"}}};
    report.layouts[CheckReport::key("p04", "en")] = PageLayout{
        .blocks = {BlockLayout{.blockID = "second", .overflow = true, .overflowText = "Über!"}}};
    report.issues = {
        Issue{.level = Issue::Level::info, .page = "p01", .message = "An info."},
        Issue{.level = Issue::Level::error, .page = "p04", .lang = "en", .message = "Too long."},
        Issue{.level = Issue::Level::warning, .message = "Book-wide."},
        Issue{.level = Issue::Level::error, .page = "p03", .lang = "de", .message = "German."},
        Issue{.level = Issue::Level::warning, .page = "p99", .message = "Gone page."},
    };
    // "12/" is the length of "Page 1 text.", twelve characters.
    std::string expected =
        "BOOK: \"The Fox\" — trim 8.5 × 8.5 in (square), 4 pages, editions: en, de, editing: en.\n"
        "Text: Andika 18 pt for the whole en edition, align left.\n"
        "Art style: Soft watercolour.\n"
        "CHARACTERS:\n"
        "- fox (Fuchs / Fox): red\n"
        "- owl (): brown\n"
        "PAGES:\n"
        "[1 · p01 · bottom · right-hand]\n"
        "  block text (12/" +
        std::to_string(capacity("p01", 0, "en")) +
        " chars, fits):\n"
        "    Page 1 text.\n"
        "[2 · p02 · bottom · left-hand · spread left half]\n"
        "  block text (12/" +
        std::to_string(capacity("p02", 0, "en")) +
        " chars):\n"
        "    Page 2 text.\n"
        "[3 · p03 · bottom · right-hand · spread right half] picture: Fox and owl\n"
        "by the river\n"
        "  block text (12/" +
        std::to_string(capacity("p03", 0, "en")) +
        " chars):\n"
        "    Page 3 text.\n"
        "[4 · p04 · bottom · left-hand]\n"
        "  block text (12/" +
        std::to_string(capacity("p04", 0, "en")) +
        " chars):\n"
        "    Page 4 text.\n"
        "  block second (5/" +
        std::to_string(capacity("p04", 1, "en")) +
        " chars, DOES NOT FIT (5 chars over)):\n"
        "    More.\n"
        "CHECK (problems now):\n"
        "- error: page 4: Too long.\n"
        "- warning: Book-wide.\n"
        "- warning: Gone page.\n";
    EXPECT_EQ(list("en", &report), expected);
}

// Checks the German listing with p04 in focus: the header uses the German title and size, and
// English source appears where it helps.
TEST_F(Listing, OtherEditionShowsSourceWhereItHelps) {
    // p01 has German text and no focus: no source. p02 has none: "(empty)"
    // and its source, focus or not. p04 is focused: sources of both blocks.
    std::string text = list("de", nullptr, {"p04"});
    EXPECT_TRUE(contains(text, "Text: Andika 16.5 pt for the whole de edition, align left.\n"));
    EXPECT_TRUE(contains(text, "BOOK: \"Der Fuchs\""));
    // "Seite 1\nText." counts 13 characters with its newline, and each line is indented on its
    // own.
    EXPECT_TRUE(contains(text, "  block text (13/" + std::to_string(capacity("p01", 0, "de")) +
                                   " chars):\n    Seite 1\n    Text.\n[2 · p02"));
    EXPECT_TRUE(contains(text, "  block text (0/" + std::to_string(capacity("p02", 0, "de")) +
                                   " chars):\n    (empty)\n  source (en):\n    Page 2 text.\n"));
    EXPECT_TRUE(contains(text, "    Seite 4.\n  source (en):\n    Page 4 text.\n"));
    EXPECT_TRUE(contains(text, "    (empty)\n  source (en):\n    More.\n"));
    EXPECT_FALSE(contains(list("en", nullptr, {"p04"}), "source ("));
}

// Pages outside the focus shrink to one line per block, newlines made spaces and cut after 80
// characters with "…"; the focused p04 stays in full.
TEST_F(Listing, CompactSummarisesPagesOutsideTheFocus) {
    std::string eighty(80, 'a');
    book.pages["p01"].blocks[0].text["en"] = eighty;
    book.pages["p02"].blocks[0].text["en"] = "Line one\nline two" + eighty;
    book.pages["p03"].blocks[0].text["en"] = "ä" + std::string(79, 'b');
    std::string text = list("en", nullptr, {"p04"}, true);
    EXPECT_TRUE(contains(text, "[1 · p01 · bottom · right-hand]\n  block text: " + eighty + "\n"));
    // "Line one line two" is 17 characters, so 63 more letters reach 80 before the cut.
    EXPECT_TRUE(contains(text, "  block text: Line one line two" + std::string(63, 'a') + "…\n"));
    // One "ä" and 79 letters make 80 characters though 81 bytes, so this text is not cut: the
    // limit counts characters.
    EXPECT_TRUE(contains(text, "  block text: ä" + std::string(79, 'b') + "\n"));
    EXPECT_TRUE(contains(text, "  block second (5/"));

    // Compact without a focus lists every page in full.
    EXPECT_EQ(list("en", nullptr, {}, true), list("en", nullptr, {}, false));
}

// Thirty-two issues on the English edition, odd ones on page 2 and even ones book-wide, and only
// the first thirty are listed.
TEST_F(Listing, ProblemsKeepTheFirstThirtyOfTheEdition) {
    CheckReport report;
    for (int i = 1; i <= 32; ++i) {
        report.issues.push_back(
            Issue{.level = Issue::Level::warning,
                  .page = i % 2 ? std::optional<std::string>("p02") : std::nullopt,
                  .lang = "en",
                  .message = "Issue " + std::to_string(i) + "."});
    }
    std::string text = list("en", &report);
    EXPECT_TRUE(contains(text, "- warning: page 2: Issue 1.\n- warning: Issue 2.\n"));
    EXPECT_TRUE(text.ends_with("- warning: Issue 30.\n"));
    EXPECT_FALSE(contains(text, "Issue 31"));
}

// Neither an info nor an error on another edition makes a CHECK section; without any report there
// are no fit states either.
TEST_F(Listing, NoProblemsSectionWithoutWarningsOrReport) {
    CheckReport report;
    report.issues = {Issue{.level = Issue::Level::info, .message = "Note."},
                     Issue{.level = Issue::Level::error, .lang = "de", .message = "German."}};
    EXPECT_FALSE(contains(list("en", &report), "CHECK"));
    std::string bare = list("en");
    EXPECT_FALSE(contains(bare, "CHECK"));
    EXPECT_FALSE(contains(bare, ", fits"));
    EXPECT_FALSE(contains(bare, ", DOES NOT FIT ("));
}

// With no pages the PAGES heading stays, empty, while CHARACTERS, having none, is left out.
TEST_F(Listing, BookWithoutPages) {
    book.pages.clear();
    book.order.clear();
    book.characters.clear();
    CheckReport report;
    report.issues = {Issue{.level = Issue::Level::error, .message = "Empty."}};
    EXPECT_EQ(list("en", &report),
              "BOOK: \"The Fox\" — trim 8.5 × 8.5 in (square), 0 pages, editions: en, de, "
              "editing: en.\n"
              "Text: Andika 18 pt for the whole en edition, align left.\n"
              "Art style: Soft watercolour.\n"
              "PAGES:\n"
              "CHECK (problems now):\n"
              "- error: Empty.\n");
}

} // namespace
} // namespace plumet
