/*
 * Tests for how the PDF importer turns page text into lines and blocks. textLines reads a page of
 * a PDF written on the fly and drops oversized or blank text. sortReadingOrder orders lines top to
 * bottom, then left to right on a row. blocks merges lines into rows, paragraphs, headings and
 * separate caption blocks, and can print a debug listing. Coordinates grow upward, so a larger
 * minY reads earlier.
 */
#include "Import/PDFImporter.hpp"

#include "Platform/PDFReader/PDFTextDocument.hpp"

#include "PlumetKit/TestSupport/PDFFixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>

namespace plumet {
namespace {

using PDFImporter::Group;
using PDFImporter::TextLine;
using testing::RawPDF;
using testing::TempFolder;

// Builds a line from its lower-left corner, width and height. Height and size default to 12 and
// weight to regular, so line("a", 10, 100, 10, 10) spans {10, 100, 20, 110}.
TextLine line(std::string text, double minX, double minY, double width, double height = 12,
              double size = 12, bool bold = false) {
    return TextLine{std::move(text), PDFRect{minX, minY, minX + width, minY + height}, size, bold};
}

// Flattens results into their texts so a whole order can be compared in one assertion; the Group
// overload below does the same for blocks.
std::vector<std::string> texts(const std::vector<TextLine> &lines) {
    std::vector<std::string> out;
    for (const auto &l : lines)
        out.push_back(l.text);
    return out;
}

std::vector<std::string> texts(const std::vector<Group> &groups) {
    std::vector<std::string> out;
    for (const auto &g : groups)
        out.push_back(g.text);
    return out;
}

TEST(PDFTextLines, LinesOfAPageInReadingOrderWithSizeAndWeight) {
    TempFolder folder;
    RawPDF pdf;
    pdf.add("<< /Type /Catalog /Pages 2 0 R >>");
    pdf.add("<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 /MediaBox [0 0 612 792] >>");
    pdf.add("<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << /R 6 0 R "
            "/B 7 0 R >> >> >>");
    // The stream draws the lines out of reading order. It also draws a 300 pt letter and a run of
    // spaces placed with Tm, and neither should come back as a line.
    pdf.add(RawPDF::stream("", "BT /R 12 Tf 72 500 Td (and the second line.) Tj ET\n"
                               "BT /R 300 Tf 72 100 Td (W) Tj ET\n"
                               "BT /B 20 Tf 72 700 Td (The Title) Tj ET\n"
                               "BT /R 12 Tf 72 520 Td (The first line,) Tj ET\n"
                               "BT /R 12 Tf 1 0 0 1 72 300 Tm (   ) Tj ET\n"));
    // This page has no Contents, so index 1 must yield no lines.
    pdf.add("<< /Type /Page /Parent 2 0 R >>");
    pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>");
    pdf.write(folder / "lines.pdf");
    auto document = PDFTextDocument::open(folder / "lines.pdf");
    ASSERT_TRUE(document);

    // Pages are indexed from zero; index 2 is past the two pages and must also come back empty.
    std::vector<TextLine> lines = PDFImporter::textLines(*document, 0);
    // The 300 pt letter is taller than 0.3 of the page and is left out.
    ASSERT_EQ(texts(lines),
              (std::vector<std::string>{"The Title", "The first line,", "and the second line."}));
    // The title uses font /B, which is Helvetica-Bold, so it is bold, and its size is taken from
    // "20 Tf".
    EXPECT_TRUE(lines[0].bold);
    EXPECT_DOUBLE_EQ(lines[0].size, 20);
    EXPECT_FALSE(lines[1].bold);
    EXPECT_DOUBLE_EQ(lines[1].size, 12);
    // The position comes from the Td offset of 72, with 1 pt of tolerance.
    EXPECT_NEAR(lines[1].rect.minX, 72, 1);

    EXPECT_TRUE(PDFImporter::textLines(*document, 1).empty()); // no text
    EXPECT_TRUE(PDFImporter::textLines(*document, 2).empty()); // no page
}

// "middle right" (498) and "right" (502) overlap "left" (500) with 12 pt heights, so all share one
// row and sort by x: 72, 72, 200, 300. The two lines at x 72 keep their input order.
TEST(PDFTextLines, ReadingOrderIsTopToBottomAndLeftToRightOnARow) {
    std::vector<TextLine> lines = {
        line("bottom", 72, 100, 100),     line("right", 300, 502, 100),
        line("top", 72, 700, 100),        line("left", 72, 500, 100),
        line("left again", 72, 500, 100), line("middle right", 200, 498, 50),
    };
    PDFImporter::sortReadingOrder(lines);
    EXPECT_EQ(texts(lines), (std::vector<std::string>{"top", "left", "left again", "middle right",
                                                      "right", "bottom"}));
}

TEST(PDFTextLines, SortingSurvivesARuleThatIsNotAStrictWeakOrdering) {
    // Staggered lines: each is on one row with its neighbours but not with
    // those further off, so "on one row" is not transitive.
    std::mt19937 random(7);
    std::vector<TextLine> lines;
    // The fixed seed makes the 2000 lines the same on every run. Heights of 4 to 23 over a 300 pt
    // range leave rows overlapping only their neighbours.
    for (int i = 0; i < 2000; ++i)
        lines.push_back(line(std::to_string(i), double(random() % 400), double(random() % 300), 50,
                             4 + double(random() % 20)));
    std::vector<TextLine> sorted = lines;
    PDFImporter::sortReadingOrder(sorted);
    ASSERT_EQ(sorted.size(), lines.size());
    auto byText = [](const TextLine &a, const TextLine &b) { return a.text < b.text; };
    // Texts are unique numbers, so sorting both copies by text turns the comparison into a check
    // that the same set of lines came out.
    std::sort(lines.begin(), lines.end(), byText);
    std::vector<TextLine> same = sorted;
    std::sort(same.begin(), same.end(), byText);
    EXPECT_EQ(same, lines); // a permutation: nothing lost or doubled

    // The rule goes round in a circle: a reads before b and b before c on
    // their rows, yet c stands above a. The merge settles it without failing.
    std::vector<TextLine> circle = {line("a", 10, 100, 10, 10), line("b", 20, 104, 10, 10),
                                    line("c", 30, 108, 10, 10)};
    // a spans y 100–110, b 104–114 and c 108–118. The expected result is x order, whatever the
    // height.
    PDFImporter::sortReadingOrder(circle);
    EXPECT_EQ(texts(circle), (std::vector<std::string>{"a", "b", "c"}));
}

// The pieces sit at y 500 and 501 with a gap from 132 to 140, so they form one row. The rect is
// their union: maxX 140 + 40 = 180, maxY 501 + 12 = 513.
TEST(PDFTextBlocks, PiecesOfAVisualLineBecomeOneRow) {
    auto groups =
        PDFImporter::blocks({line("Once upon", 72, 500, 60), line("a time", 140, 501, 40)});
    EXPECT_EQ(texts(groups), std::vector<std::string>{"Once upon a time"});
    EXPECT_EQ(groups[0].rect, (PDFRect{72, 500, 180, 513}));
    // No lines give no groups.
    EXPECT_TRUE(PDFImporter::blocks({}).empty());
}

TEST(PDFTextBlocks, BlockTextMarksHeadingsParagraphsAndJoins) {
    // A width of 400 counts as a line running the full measure; narrower lines are short lines.
    const double full = 400;
    struct Case {
        const char *what;
        std::vector<TextLine> lines; // top to bottom, pitch 20 unless said
        std::string expected;
    };
    // Worked thresholds in the cases that follow. The median size of 24, 16, 16 is 16, and 24 / 16
    // = 1.5 exceeds 1.25, so "Big" becomes a heading. 20 / 16 is exactly 1.25 and does not. Steps
    // of 20 set the pitch, and the step of 30 from 560 to 530 exceeds 1.15 × 20 = 23, so the
    // paragraph breaks.
    const std::vector<Case> cases = {
        {"bold line above body is a heading",
         {line("A Bold Title Of Twenty", 72, 600, 200, 12, 12, true),
          line("Body text runs across the page.", 72, 580, full)},
         "# A Bold Title Of Twenty\n\nBody text runs across the page."},
        {"a long bold line is no heading",
         {line(std::string(60, 'x'), 72, 600, full, 12, 12, true), line("more", 72, 580, full)},
         std::string(60, 'x') + " more"},
        {"larger than 1.25 times the median size is a heading",
         {line("Big", 72, 600, 100, 12, 24), line("one", 72, 580, full, 12, 16),
          line("two", 72, 560, full, 12, 16)},
         "# Big\n\none two"},
        {"20 pt against 16 pt is not",
         {line("Big", 72, 600, full, 12, 20), line("one", 72, 580, full, 12, 16),
          line("two", 72, 560, full, 12, 16)},
         "Big one two"},
        {"a wider step than 1.15 pitches breaks the paragraph",
         {line("one", 72, 600, full), line("two", 72, 580, full), line("three", 72, 560, full),
          line("four", 72, 530, full), line("five", 72, 510, full)},
         "one two three\n\nfour five"},
        {"a short line ending a sentence ends the paragraph",
         {line("The end of it.", 72, 600, 200), line("Next", 72, 580, full)},
         "The end of it.\n\nNext"},
        {"a full line ending a sentence is joined",
         {line("The end of it.", 72, 600, full), line("Next", 72, 580, full)},
         "The end of it. Next"},
        {"an em dash after a question starts a paragraph",
         {line("Who is there?", 72, 600, full), line("\u2014 Me, said the fox.", 72, 580, full)},
         "Who is there?\n\n\u2014 Me, said the fox."},
        {"an em dash after no sentence end is joined",
         {line("He said", 72, 600, 100), line("\u2014 nothing", 72, 580, full)},
         "He said \u2014 nothing"},
        {"an en dash after a full line ending a sentence starts a paragraph",
         {line("It was late.", 72, 600, full), line("\u2013 Go, she said.", 72, 580, full)},
         "It was late.\n\n\u2013 Go, she said."},
        {"a closing guillemet ends a sentence",
         {line("\u00ABOui\u00BB", 72, 600, 100), line("Non", 72, 580, full)},
         "\u00ABOui\u00BB\n\nNon"},
        {"a word split at the line end keeps its hyphen",
         {line("what a won-", 72, 600, full), line("derful day", 72, 580, full)},
         "what a won-derful day"},
        {"a free-standing hyphen is joined with a space",
         {line("and then -", 72, 600, full), line("and", 72, 580, full)},
         "and then - and"},
    };
    // Each case must yield exactly one group; SCOPED_TRACE names the case that fails.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(texts(PDFImporter::blocks(c.lines)), std::vector<std::string>{c.expected});
    }
}

TEST(PDFTextBlocks, CaptionsApartFromTheTextAreBlocksOfTheirOwn) {
    // The main lines end at 72 + 200 = 272. The caption starts at 312, a 40 pt gap, while "close"
    // at 311 leaves 39 pt and stays in the block.
    std::vector<TextLine> beside = {line("Main text", 72, 600, 200),
                                    line("more text", 72, 580, 200),
                                    line("caption", 312, 560, 100)}; // 40 pt to the side
    EXPECT_EQ(texts(PDFImporter::blocks(beside)),
              (std::vector<std::string>{"Main text more text", "caption"}));

    std::vector<TextLine> near = {line("Main text", 72, 600, 200), line("close", 311, 580, 100)};
    EXPECT_EQ(PDFImporter::blocks(near).size(), 1u);

    // 2.6 line heights of white space (12 pt lines) between them, or more.
    std::vector<TextLine> below = {line("Main text", 72, 600, 200),
                                   line("caption", 72, 600 - 12 - 31.2, 200)};
    auto groups = PDFImporter::blocks(below);
    ASSERT_EQ(groups.size(), 2u);
    // The first group holds only the main line, so its rect is that line's alone.
    EXPECT_EQ(groups[0].rect, (PDFRect{72, 600, 272, 612}));
    std::vector<TextLine> closer = {line("Main text", 72, 600, 200),
                                    line("caption", 72, 600 - 12 - 31, 200)};
    EXPECT_EQ(PDFImporter::blocks(closer).size(), 1u);
}

// The listing shows x and the y range as whole numbers (72.9 as 72, 540.2–558.2 as 540-558), the
// size with decimals, the weight, and the long text ending after its first 40 characters.
TEST(PDFTextBlocks, DebugListingWhenAskedFor) {
    std::vector<TextLine> lines = {
        line("Once upon a time there lived a small fox in a den", 72.9, 540.2, 300, 18, 16),
        line("caf\u00E9 cr\u00E8me", 72, 500, 100, 12, 9.96, true)};
    const std::string expected =
        "72 540-558 s16.0 bfalse Once upon a time there lived a small fox\n"
        "72 500-512 s9.96 btrue caf\u00E9 cr\u00E8me\n";

    // With the variable unset, blocks must write nothing to stderr.
    unsetenv("PLUMET_DEBUG_IMPORT");
    ::testing::internal::CaptureStderr();
    PDFImporter::blocks(lines);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

    // The variable set to an empty string still turns the listing on, so its presence alone
    // counts.
    setenv("PLUMET_DEBUG_IMPORT", "", 1);
    ::testing::internal::CaptureStderr();
    PDFImporter::blocks(lines);
    std::string listed = ::testing::internal::GetCapturedStderr();
    // Unset before the check, so a failure here leaves no listing switched on for later tests.
    unsetenv("PLUMET_DEBUG_IMPORT");
    EXPECT_EQ(listed, expected);
}

} // namespace
} // namespace plumet
