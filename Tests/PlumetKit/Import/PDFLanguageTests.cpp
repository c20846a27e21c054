/*
 * Tests how the PDF importer picks a book language from page text, sets the language and title,
 * settles on one text size from body lines, and words its notes. The helpers build TextLine values
 * with a fixed rectangle, so only the text, size and boldness vary between cases. Each size case
 * runs both mostUsedTextSize, which only rounds down to a half point, and estimateTextSize, which
 * also raises the result to at least 14 pt. textSizeNote is given the most-used size and decides
 * by itself whether to mention the raise.
 */
#include "Import/PDFImporter.hpp"

#include <gtest/gtest.h>

namespace plumet {
namespace {

using PDFImporter::TextLine;

// Every line gets the same rectangle, so a case differs only in text, size (12 pt by default) and
// boldness.
TextLine textLine(std::string text, double size = 12, bool bold = false) {
    return TextLine{std::move(text), PDFRect{72, 500, 400, 512}, size, bold};
}

// Each string becomes a page of its own holding one line, so an empty list gives zero pages, as
// the "no text" case needs.
std::vector<std::vector<TextLine>> pagesOf(const std::vector<std::string> &texts) {
    std::vector<std::vector<TextLine>> pages;
    for (const auto &text : texts)
        pages.push_back({textLine(text)});
    return pages;
}

// Both the empty case and the Japanese case expect "en": English is what comes back when there is
// no text and when the text is in a language outside the offered set.
TEST(PDFLanguage, RecognisedAmongTheImportLanguagesElseEnglish) {
    struct Case {
        const char *what;
        std::vector<std::string> pages;
        const char *code;
    };
    const std::vector<Case> cases = {
        {"German",
         {"Es war einmal ein kleiner Fuchs, der im tiefen Wald wohnte.",
          "Jeden Morgen ging er zum Fluss und trank das klare Wasser."},
         "de"},
        {"Norwegian as Bokmål",
         {"Det var en gang en liten rev som bodde i skogen. Hver morgen "
          "gikk han ned til elven og drakk det klare vannet, og han var "
          "alltid glad."},
         "nb"},
        {"Ukrainian",
         {"Жила-була маленька лисичка, яка мешкала у великому лісі біля річки."},
         "uk"},
        {"English", {"Once upon a time there lived a small fox in the deep green forest."}, "en"},
        {"no text", {}, "en"},
        {"a language the import does not offer",
         {"むかしむかし、ある森に小さなきつねが住んでいました。"},
         "en"},
    };
    for (const Case &c : cases) {
        // All cases run inside one test, so the trace names the failing case.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PDFImporter::recogniseLanguage(pagesOf(c.pages)), c.code);
    }
}

TEST(PDFLanguage, LanguageTitleAndNote) {
    Book book;
    // With no title given, it comes from the file name without directory or extension:
    // "/books/fox-story.pdf" gives "fox-story", stored under the language passed in, "de".
    PDFImporter::setLanguageAndTitle(book, "de", std::nullopt, "/books/fox-story.pdf");
    EXPECT_EQ(book.languages, std::vector<std::string>{"de"});
    EXPECT_EQ(book.title, (TextMap{{"de", "fox-story"}}));
    PDFImporter::setLanguageAndTitle(book, "fr", "Le renard", "/books/fox-story.pdf");
    // The empty-string fallback lets a missing "fr" entry fail the comparison instead of
    // dereferencing nothing.
    EXPECT_EQ(book.title.get("fr") ? *book.title.get("fr") : "", "Le renard");
    EXPECT_EQ(PDFImporter::languageNote("de"), "Language: German.");
    // The code "nb" is written as plain "Norwegian" in the note.
    EXPECT_EQ(PDFImporter::languageNote("nb"), "Language: Norwegian.");
}

TEST(PDFTextSize, MedianBodySizeRoundedDownToAHalfPoint) {
    const std::string body = "a line of body text long enough";
    struct Case {
        const char *what;
        std::vector<TextLine> lines;
        std::optional<double> size;
    };
    // Worked sizes: 15.8 rounds down to 15.5; 12 is raised to 14. For 16, 18.2, 30 and 17, the
    // sorted list is 16, 17, 18.2, 30 and the expected 18 is the upper middle 18.2 rounded down.
    // Averaging the two middles would give 17.5 instead. In the fourth case, the bold line and the
    // 20-character line are left out, but the 21-character line counts, so the body is 16 and 22
    // and the upper middle is 22.
    const std::vector<Case> cases = {
        {"15.8 pt", {textLine(body, 15.8)}, 15.5},
        {"12 pt is raised to 14", {textLine(body, 12)}, 14},
        {"median of the body lines",
         {textLine(body, 16), textLine(body, 18.2), textLine(body, 30), textLine(body, 17)},
         18},
        {"bold and short lines do not count",
         {textLine(body, 16), textLine(body, 30, true), textLine("exactly twenty chars", 30),
          textLine("twenty-one characters", 22)},
         22},
        {"no body lines", {textLine("short", 16), textLine(body, 16, true)}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The braces wrap the lines into a single page.
        EXPECT_EQ(PDFImporter::estimateTextSize({c.lines}), c.size);
    }
    // The size is always printed with one decimal, so 16 reads "16.0".
    EXPECT_EQ(PDFImporter::textSizeNote(16),
              "Text size 16.0 pt for the whole book (the size the original mostly used).");
    EXPECT_EQ(PDFImporter::textSizeNote(14.5),
              "Text size 14.5 pt for the whole book (the size the original mostly used).");
}

// The note gives the size the original mostly used, and says so when the
// book's size had to be raised above it.
TEST(PDFTextSize, TheNoteSaysWhenTheSizeWasRaisedToTheLeast) {
    const std::string body = "a line of body text long enough";
    struct Case {
        double lineSize;
        double mostUsed;
        double bookSize;
        const char *note;
    };
    const Case cases[] = {
        {13, 13, 14,
         "Text size 14.0 pt for the whole book (the original mostly used 13.0 pt; 14.0 pt is the "
         "least size)."},
        {13.9, 13.5, 14,
         "Text size 14.0 pt for the whole book (the original mostly used 13.5 pt; 14.0 pt is the "
         "least size)."},
        {14, 14, 14, "Text size 14.0 pt for the whole book (the size the original mostly used)."},
        {16.2, 16, 16, "Text size 16.0 pt for the whole book (the size the original mostly used)."},
    };
    // 13.9 rounds down to 13.5 and is then raised to 14. At exactly 14 nothing is raised, so that
    // note names no least size.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lineSize);
        const std::vector<std::vector<TextLine>> pages{{textLine(body, c.lineSize)}};
        // ASSERT ends the whole test here, since the later checks assume this rounded value.
        ASSERT_EQ(PDFImporter::mostUsedTextSize(pages), c.mostUsed);
        EXPECT_EQ(PDFImporter::estimateTextSize(pages), c.bookSize);
        EXPECT_EQ(PDFImporter::textSizeNote(c.mostUsed), c.note);
    }
}

// Each block gets the id "text" and a German text; the page uses the picture template.
Page pageWith(const std::string &id, const std::vector<std::string> &blockTexts,
              bool spreadSuggested = false) {
    Page page{.id = id, .pageTemplate = Template::picture};
    page.spreadSuggested = spreadSuggested;
    for (const auto &text : blockTexts)
        page.blocks.push_back(TextBlock{.id = "text", .text = TextMap{{"de", text}}});
    return page;
}

TEST(PDFImportNotes, ClosingNotesCountPagesFirstBlockWordsAndWidePictures) {
    Book book;
    book.languages = {"de"};
    for (const Page &page :
         {pageWith("p01", {}), pageWith("p02", {"Es war  einmal", "not counted at all"}),
          pageWith("p03", {" ein Fuchs.\n\nEr lief "}, true), pageWith("p04", {"x"})}) {
        book.pages[page.id] = page;
        book.order.push_back(page.id);
    }
    // The order can name a page that does not exist, and the counts skip it: the book still has
    // three pages with text.
    book.order.push_back("p99"); // no such page
    // "einmal" and "Fuchs.\n\nEr" are one word each: only spaces separate.
    EXPECT_EQ(PDFImporter::closingNotes(book, 3),
              (std::vector<std::string>{
                  "3 pages with text, 7 words; 3 distinct pictures.",
                  "1 wide picture(s) span two pages: confirm each as a two-page picture in the "
                  "Check panel."}));

    // With nothing wide to report, the spread line is left out and a single note remains.
    Book empty;
    EXPECT_EQ(PDFImporter::closingNotes(empty, 2),
              std::vector<std::string>{"0 pages with text, 0 words; 2 distinct pictures."});
}

} // namespace
} // namespace plumet
