/*
 * Runs book-wide checks, each of which reads a `CheckRun` (the book, its editions and the word and
 * picture-resolution tallies) and adds issues, some with a `fix` command. Pages are named by their
 * position in the reading order, counted from 1. `all` runs six of the checks in a fixed order, so
 * their issues come in that order. `unreadableFiles` also needs the book folder, and `all` does
 * not call it.
 */
#include "Check/BookChecks.hpp"

#include "Check/Checker.hpp"
#include "Layout/Print.hpp"
#include "Model/LanguageNames.hpp"
#include "Model/PageNumbers.hpp"
#include "Storage/BookIO.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace plumet::BookChecks {

// A page counts as heavy only with more than `heavyWords` words and more than `heavyFactor` times
// the median of its kind. Fewer than `heavyMinPages` pages of a kind give no median to judge by.
// `smallText` is in points.
static constexpr int heavyWords = 60;
static constexpr double heavyFactor = 2.2;
static constexpr int heavyMinPages = 4;
static constexpr double smallText = 14;

static std::string num(std::size_t n) { return std::to_string(n); }

// `n` is the page's position from 1, so a suggestion on the third page reads "Pages 3–4" with the
// fix "spread 3 on".
void spreadSuggestions(CheckRun &run) {
    std::size_t n = 0;
    for (const Page &page : run.book.orderedPages()) {
        ++n;
        if (!page.spreadSuggested)
            continue;
        run.add({.level = Issue::Level::warning,
                 .code = "spread-suggested",
                 .page = page.id,
                 .message = "Pages " + num(n) + "\u2013" + num(n + 1) +
                            " share one wide picture. Make it a two-page picture "
                            "(left half here, "
                            "right half on the next page)?",
                 .fix = "spread " + num(n) + " on"});
    }
}

// The page at position `n` (from 1) of the reading order, if it has one.
static const Page *pageAt(const Book &book, std::size_t n) {
    // Positions start at 1, so 0 and anything past the last page give null rather than indexing
    // out of range.
    if (n == 0 || n > book.order.size())
        return nullptr;
    return book.pages.get(book.order[n - 1]);
}

void spreadSidesAndPairs(CheckRun &run) {
    std::size_t n = 0;
    for (const Page &page : run.book.orderedPages()) {
        ++n;
        if (page.spread != SpreadSide::left)
            continue;
        // Page 1 is a right-hand page: a left half on an odd page is cut by a turn.
        if (n % 2 == 1) {
            // The fix inserts a cloud page before position `n`, which moves the left half from odd
            // to even. For example, a left half on page 5 ends up on page 6.
            run.add({.level = Issue::Level::error,
                     .code = "spread-side",
                     .page = page.id,
                     .message = "The two-page picture on pages " + num(n) + "\u2013" + num(n + 1) +
                                " starts on a right-hand page, so a page turn would cut it. One "
                                "more page before it fixes that.",
                     .fix = "insert-page before " + num(n) + " template cloud"});
        }
        // A left half is paired only when the very next page is a right half of the same image.
        // Otherwise it gets its own error, even when the side error above was also reported for
        // it.
        const Page *next = pageAt(run.book, n + 1);
        bool paired =
            next && next->spread == SpreadSide::right && sameText(next->image, page.image);
        if (!paired) {
            run.add({.level = Issue::Level::error,
                     .code = "spread-pair",
                     .page = page.id,
                     .message = "The left half of a two-page picture is not followed "
                                "by its right half."});
        }
    }
}

static void heavyPagesOfKind(CheckRun &run, bool cloudPages) {
    struct Candidate {
        std::string page;
        int words;
    };
    std::vector<Candidate> candidates;
    // Only pages with at least one word are candidates. An id the book has no page for is judged
    // with the non-cloud pages.
    for (const auto &[pageID, words] : run.wordTally) {
        const Page *page = run.book.pages.get(pageID);
        bool cloud = page && page->pageTemplate == Template::cloud;
        if (cloud == cloudPages && words > 0)
            candidates.push_back({pageID, words});
    }
    if (candidates.size() < static_cast<std::size_t>(heavyMinPages))
        return;

    std::vector<int> counts;
    for (const Candidate &candidate : candidates)
        counts.push_back(candidate.words);
    // For example, with counts 10, 20, 30 and 40, the median is `counts[2]`, which is 30. A page
    // then needs more than 60 words and more than 66, so 70 is flagged and 65 is not.
    std::sort(counts.begin(), counts.end());
    // For an even number of pages, the upper of the two middle counts.
    int median = counts[counts.size() / 2];

    PageNumbers numbers(run.book.order);
    for (const Candidate &candidate : candidates) {
        if (candidate.words <= heavyWords || !(candidate.words > heavyFactor * median))
            continue;
        // The split fix needs a page number, so a page outside the reading order is reported
        // without one.
        std::optional<std::string> fix;
        if (std::optional<std::size_t> number = numbers.number(candidate.page))
            fix = "split " + num(*number);
        run.add({.level = Issue::Level::info,
                 .code = "heavy-page",
                 .page = candidate.page,
                 .lang = run.mainLang,
                 .message = "This page has " + std::to_string(candidate.words) +
                            " words; pages like it usually have " + std::to_string(median) +
                            ". Consider splitting it.",
                 .fix = fix});
    }
}

void heavyPages(CheckRun &run) {
    // Cloud pages carry more words by design, so they are judged apart.
    heavyPagesOfKind(run, true);
    heavyPagesOfKind(run, false);
}

void pictureResolution(CheckRun &run) {
    if (run.resolutionTally.empty())
        return;
    // The scan is seeded with the first entry because the tally is known to be non-empty here. The
    // message counts every entry and shows the lowest rounded down, so 212.7 is printed as 212.
    double lowest = run.resolutionTally.begin()->second;
    for (const auto &[path, ppi] : run.resolutionTally)
        lowest = std::min(lowest, ppi);
    run.add({.level = Issue::Level::warning,
             .code = "low-ppi",
             .message = num(run.resolutionTally.size()) +
                        " picture file(s) are below 300 pixels per inch in print (lowest " +
                        std::to_string(static_cast<long long>(std::floor(lowest))) +
                        "). They will print softer than the text; bigger pictures print "
                        "sharper."});
}

void pageCount(CheckRun &run) {
    std::size_t count = run.book.order.size();
    auto minPages = static_cast<std::size_t>(Print::minPages);
    // Here `minPages - count` is positive and cannot wrap. The return keeps a short book from also
    // getting the odd-count notice.
    if (count < minPages) {
        run.add({.level = Issue::Level::info,
                 .code = "page-count",
                 .message = "Amazon prints paperbacks from " + num(minPages) +
                            " pages. The book has " + num(count) + "; the Amazon export adds " +
                            num(minPages - count) +
                            " blank page(s) at the end unless you add pages."});
        return;
    }
    // This is reached only when the count is at least the print minimum.
    if (count % 2 == 1) {
        run.add({.level = Issue::Level::info,
                 .code = "page-count",
                 .message = "The page count is odd; the Amazon export adds one "
                            "blank page at the "
                            "end."});
    }
}

void editionRules(CheckRun &run) {
    for (const std::string &lang : run.editions) {
        // An empty title is still a title the author chose.
        if (!run.book.title.get(lang)) {
            run.add({.level = Issue::Level::warning,
                     .code = "title",
                     .lang = lang,
                     .message = "No " + LanguageNames::name(lang) + " title.",
                     .fix = "title " + lang + " <<<\u2026>>>"});
        }
        // Each edition is judged at its own text size, so a single small edition is flagged on its
        // own.
        double size = run.book.sizeFor(lang);
        if (size < smallText) {
            run.add({.level = Issue::Level::warning,
                     .code = "small-text",
                     .lang = lang,
                     .message = "Text size " + Checker::fmt(size) +
                                " pt is small for children (16\u201324 pt reads best aloud)."});
        }
        // The language check is a plain lookup of the edition's code in the KDP print list.
        if (!LanguageNames::kdpPrint().contains(lang)) {
            run.add({.level = Issue::Level::info,
                     .code = "kdp-language",
                     .lang = lang,
                     .message = "Amazon KDP does not print books in " + LanguageNames::name(lang) +
                                " (checked 28.10.2026). Use the home-print PDF or a "
                                "local printer."});
        }
    }
}

void unreadableFiles(CheckRun &run, const std::filesystem::path &root) {
    // Each unreadable file gets its own error, described by `BookIO::told`.
    for (const BookIO::UnreadableFile &file : BookIO::unreadableFiles(root)) {
        run.add({.level = Issue::Level::error,
                 .code = "unreadable",
                 .message = "The book's " + BookIO::told(file) +
                            ", so what it holds is left out of the book, and no change can be "
                            "saved until this user can read it (or it is moved out of the book "
                            "folder)."});
    }
}

void all(CheckRun &run) {
    spreadSuggestions(run);
    spreadSidesAndPairs(run);
    heavyPages(run);
    pictureResolution(run);
    pageCount(run);
    editionRules(run);
}

} // namespace plumet::BookChecks
