/*
 * Works out the book's language and body text size from the text lines of all pages, and writes
 * the notes that report them. The language comes from one string that joins all the lines. The
 * text size passes through three steps: mostUsedTextSize takes the median size of the body lines,
 * textSizeFor raises it to the least size, and estimateTextSize chains the two. textSizeNote
 * reruns textSizeFor so the note can tell the raised size apart from the original's. closingNotes
 * counts pages, words and wide pictures over the finished book.
 */
#include "Import/PDFImporter.hpp"

#include "Base/Numbers.hpp"
#include "Base/Unicode.hpp"
#include "Model/LanguageNames.hpp"
#include "Platform/LanguageDetector.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace plumet::PDFImporter {

// The languages an imported book may be recognised as.
static constexpr std::array<std::string_view, 18> importLanguages{
    "en", "ru", "uk", "pt", "es", "fr", "de", "it", "nl",
    "pl", "sv", "da", "nb", "fi", "ca", "cs", "tr", "ro"};

// Every line of every page is joined with single spaces. The result is the first code in the
// detector's ranking that is one of the eighteen, and "en" when none is or the ranking is empty.
std::string recogniseLanguage(const std::vector<std::vector<TextLine>> &pages) {
    std::string whole;
    for (const auto &lines : pages) {
        for (const TextLine &line : lines) {
            if (!whole.empty())
                whole += ' ';
            whole += line.text;
        }
    }
    for (const std::string &code : LanguageDetector::rankedLanguages(whole)) {
        if (std::find(importLanguages.begin(), importLanguages.end(), code) !=
            importLanguages.end())
            return code;
    }
    return "en";
}

void setLanguageAndTitle(Book &book, const std::string &code,
                         const std::optional<std::string> &title,
                         const std::filesystem::path &pdf) {
    // Any languages the book already had are dropped, so the code is its only one; the title is
    // stored under that same code.
    book.languages = {code};
    book.title[code] = title ? *title : pdf.stem().string();
}

std::string languageNote(const std::string &code) {
    return "Language: " + LanguageNames::name(code) + ".";
}

// The least size a new book's text takes (its style's least size, 14 pt):
// an imported book's text is never set smaller.
static const double leastTextSize = BookStyle{}.minSize;

std::optional<double> mostUsedTextSize(const std::vector<std::vector<TextLine>> &pages) {
    // Body text: lines that are not bold and longer than a heading or caption.
    std::vector<double> sizes;
    for (const auto &lines : pages)
        for (const TextLine &line : lines)
            if (!line.bold && Unicode::graphemeCount(line.text) > 20)
                sizes.push_back(line.size);
    if (sizes.empty())
        return std::nullopt;
    std::sort(sizes.begin(), sizes.end());
    // This is the upper median: for the sizes [10, 11, 12, 13] it takes index 2, which is 12.
    // Rounding down to a half point turns 11.8 into floor(23.6) / 2 = 11.5.
    double s = sizes[sizes.size() / 2];
    return std::floor(2 * s) / 2;
}

// For example, 11.5 becomes 14 and 16 stays 16.
double textSizeFor(double mostUsed) { return std::max(mostUsed, leastTextSize); }

std::optional<double> estimateTextSize(const std::vector<std::vector<TextLine>> &pages) {
    if (auto mostUsed = mostUsedTextSize(pages))
        return textSizeFor(*mostUsed);
    return std::nullopt;
}

std::string textSizeNote(double mostUsed) {
    double size = textSizeFor(mostUsed);
    std::string note = "Text size " + Numbers::fixed(size, 1) + " pt for the whole book ";
    // The exact comparison holds because textSizeFor returns mostUsed itself whenever it is not
    // below the least size.
    if (size == mostUsed)
        return note + "(the size the original mostly used).";
    // A note that called the raised size the original's would tell the author
    // something the PDF does not say.
    return note + "(the original mostly used " + Numbers::fixed(mostUsed, 1) + " pt; " +
           Numbers::fixed(size, 1) + " pt is the least size).";
}

std::vector<std::string> closingNotes(const Book &book, std::size_t distinctPictures) {
    std::string lang = book.mainLanguage();
    std::size_t pagesWithText = 0;
    std::size_t words = 0;
    std::size_t wide = 0;
    for (const Page &page : book.orderedPages()) {
        // Wide pages are counted before the check for blocks, so picture-only pages count too.
        if (page.spreadSuggested)
            ++wide;
        if (page.blocks.empty())
            continue;
        ++pagesWithText;
        // Only the first block counts, and only spaces separate words.
        const std::string *text = page.blocks.front().text.get(lang);
        // When the first block has no text in the main language, its page still counts as a page
        // with text but adds no words.
        if (!text)
            continue;
        std::string_view rest = *text;
        // Only non-empty runs between spaces count. "a  b" gives 2, because the empty run between
        // the two spaces has space == 0, and a trailing space adds nothing.
        while (!rest.empty()) {
            std::size_t space = rest.find(' ');
            if (space != 0)
                ++words;
            if (space == std::string_view::npos)
                break;
            rest.remove_prefix(space + 1);
        }
    }
    std::vector<std::string> notes{std::to_string(pagesWithText) + " pages with text, " +
                                   std::to_string(words) + " words; " +
                                   std::to_string(distinctPictures) + " distinct pictures."};
    if (wide > 0)
        notes.push_back(std::to_string(wide) +
                        " wide picture(s) span two pages: confirm each as a two-page picture in "
                        "the Check panel.");
    return notes;
}

} // namespace plumet::PDFImporter
