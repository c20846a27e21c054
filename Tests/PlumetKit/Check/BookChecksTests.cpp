/*
 * Tests each pass of BookChecks on small books built in code. Each test builds a Book, wraps it in
 * a CheckRun, fills the run's word or resolution tallies where a pass reads them, calls one pass
 * and compares the issues that pass appends with an exact expected list. The helpers give every
 * page a picture named after its id and reach pages by their 1-based number through the reading
 * order. The last test runs all passes together to pin the order in which their findings are
 * appended.
 */
#include "Check/BookChecks.hpp"
#include "Check/CheckRun.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace plumet {
namespace {

using Level = Issue::Level;

// Builds a book with an English title and the given number of pages. Each page is put in the
// reading order and gets its own picture path. The expectations below rely on newPageID yielding
// p01, p02 and so on.
Book bookOf(int pages) {
    Book book;
    book.title["en"] = "A Tiny Seed";
    for (int i = 1; i <= pages; ++i) {
        std::string id = book.newPageID();
        book.order.push_back(id);
        book.pages[id] = Page{.id = id, .image = "images/" + id + ".jpg"};
    }
    return book;
}

// Maps a 1-based page number to its page through the reading order. order.at throws for a number
// outside 1..size, and the page pointer is dereferenced without a check, so the id must exist in
// pages.
Page &pageAt(Book &book, int number) { return *book.pages.get(book.order.at(number - 1)); }

// Keeps only the codes, in issue order, so a case can compare which findings arose and in what
// sequence without spelling out every message.
std::vector<std::string> codes(const std::vector<Issue> &issues) {
    std::vector<std::string> found;
    for (const Issue &issue : issues)
        found.push_back(issue.code);
    return found;
}

TEST(BookChecks, SpreadSuggestion) {
    Book book = bookOf(8);
    pageAt(book, 5).spreadSuggested = true;
    pageAt(book, 5).spread = SpreadSide::left; // not looked at by this pass
    CheckRun run(book, std::nullopt);
    BookChecks::spreadSuggestions(run);
    // The spreadSuggested flag on page 5 alone yields one warning. Its message names pages 5 and
    // 6, and its fix turns the spread on at page 5.
    std::vector<Issue> expected = {{.level = Level::warning,
                                    .code = "spread-suggested",
                                    .page = "p05",
                                    .message = "Pages 5\u20136 share one wide picture. "
                                               "Make it a two-page picture (left half "
                                               "here, right half on the next page)?",
                                    .fix = "spread 5 on"}};
    EXPECT_EQ(run.issues, expected);
}

TEST(BookChecks, SpreadSidesAndPairs) {
    struct Case {
        const char *name;
        int left;                              // page of the left half
        std::optional<int> right;              // page marked as the right half
        std::optional<std::string> rightImage; // its picture, else the left half's
        std::vector<std::string> expected;
    };
    // Page numbers are 1-based and odd pages are right-hand, so a left half on page 2 passes while
    // one on page 1 or 3 gets spread-side. spread-pair arises whenever the next page is not a
    // right half with the same picture, including when no next page exists.
    const Case cases[] = {
        {"left half on a left-hand page with its right half", 2, 3, std::nullopt, {}},
        {"left half on page 1 without its right half",
         1,
         std::nullopt,
         std::nullopt,
         {"spread-side", "spread-pair"}},
        {"left half on page 3 with its right half", 3, 4, std::nullopt, {"spread-side"}},
        {"right half with another picture", 4, 5, "images/other.jpg", {"spread-pair"}},
        {"right half not directly after", 4, 6, std::nullopt, {"spread-pair"}},
        {"left half on the last page", 6, std::nullopt, std::nullopt, {"spread-pair"}},
    };
    for (const Case &c : cases) {
        Book book = bookOf(6);
        pageAt(book, c.left).spread = SpreadSide::left;
        if (c.right) {
            Page &right = pageAt(book, *c.right);
            right.spread = SpreadSide::right;
            // The right half copies the left half's picture unless the case names another, so only
            // the mismatch case differs in image.
            right.image = c.rightImage ? c.rightImage : pageAt(book, c.left).image;
        }
        CheckRun run(book, std::nullopt);
        BookChecks::spreadSidesAndPairs(run);
        EXPECT_EQ(codes(run.issues), c.expected) << c.name;
    }

    // Two halves without any picture still pair up, so only spread-side remains. Its fix inserts a
    // cloud page before page 1, which moves the left half onto page 2.
    Book book = bookOf(3);
    pageAt(book, 1).spread = SpreadSide::left;
    pageAt(book, 1).image.reset();
    pageAt(book, 2).spread = SpreadSide::right;
    pageAt(book, 2).image.reset(); // two absent pictures count as the same
    CheckRun run(book, std::nullopt);
    BookChecks::spreadSidesAndPairs(run);
    std::vector<Issue> expected = {{.level = Level::error,
                                    .code = "spread-side",
                                    .page = "p01",
                                    .message =
                                        "The two-page picture on pages 1\u20132 starts on a "
                                        "right-hand page, so a page "
                                        "turn would cut it. One more page before it fixes that.",
                                    .fix = "insert-page before 1 template cloud"}};
    EXPECT_EQ(run.issues, expected);

    // Clearing the right half's flag leaves page 1 unpaired. spread-side is appended first and
    // spread-pair second, which the index 1 relies on, and the pair error has no fix.
    pageAt(book, 2).spread.reset();
    CheckRun unpaired(book, std::nullopt);
    BookChecks::spreadSidesAndPairs(unpaired);
    ASSERT_EQ(unpaired.issues.size(), 2u);
    EXPECT_EQ(unpaired.issues[1],
              (Issue{.level = Level::error,
                     .code = "spread-pair",
                     .page = "p01",
                     .message = "The left half of a two-page picture is not followed by its "
                                "right half."}));
}

// Pages are grouped by template, cloud apart from the rest, and each group needs at least four
// pages with words to get a median, taken as the upper middle value. A page is flagged only when
// its words exceed 60 and exceed 2.2 times its group's median.
TEST(BookChecks, HeavyPages) {
    struct Case {
        const char *name;
        std::vector<int> other;                    // word counts of pages of the bottom template
        std::vector<int> clouds;                   // word counts of cloud pages
        std::vector<std::pair<int, int>> expected; // (page number, its median)
    };
    // For {10, 12, 14, 70}, the upper middle of four values is 14, and 70 is above 60 and above
    // 2.2 × 14 = 30.8, so page 4 is flagged. {40, 40, 40, 61} stays quiet because 61 is below 88.
    // Zero counts leave {10, 12, 70}, which is too few.
    const Case cases[] = {
        {"the upper middle value is the median", {10, 12, 14, 70}, {}, {{4, 14}}},
        {"three pages of a kind are too few", {10, 12, 70}, {}, {}},
        {"61 words are not more than 2.2 times 40", {40, 40, 40, 61}, {}, {}},
        {"60 words are never heavy", {5, 5, 5, 60}, {}, {}},
        {"empty pages are no candidates", {0, 0, 0, 10, 12, 70}, {}, {}},
        {"cloud pages have their own median", {10, 12, 14, 16}, {100, 110, 120, 300}, {{8, 120}}},
        {"cloud pages do not raise the other pages' median",
         {10, 12, 14, 70},
         {100, 110, 120, 130},
         {{4, 14}}},
    };
    for (const Case &c : cases) {
        // Default-template pages take the first numbers and cloud pages follow. number counts
        // 0-based through the order, so pageAt receives number + 1.
        Book book = bookOf(static_cast<int>(c.other.size() + c.clouds.size()));
        CheckRun run(book, std::nullopt);
        int number = 0;
        for (int words : c.other)
            run.wordTally[book.order.at(number++)] = words;
        for (int words : c.clouds) {
            pageAt(book, number + 1).pageTemplate = Template::cloud;
            run.wordTally[book.order.at(number++)] = words;
        }
        BookChecks::heavyPages(run);
        ASSERT_EQ(run.issues.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            auto [page, median] = c.expected[i];
            const Issue &issue = run.issues[i];
            // The expected message reads the tallied count back from the run instead of repeating
            // it in each case.
            int words = *run.wordTally.get(book.order.at(page - 1));
            EXPECT_EQ(issue, (Issue{.level = Level::info,
                                    .code = "heavy-page",
                                    .page = book.order.at(page - 1),
                                    .lang = "en",
                                    .message = "This page has " + std::to_string(words) +
                                               " words; pages like it usually have " +
                                               std::to_string(median) + ". Consider splitting it.",
                                    .fix = "split " + std::to_string(page)}))
                << c.name;
        }
    }

    // A tallied page that the reading order does not name has no fix.
    Book book = bookOf(4);
    // The loose tally makes {10, 10, 10, 10, 90} in the non-cloud group, whose upper middle is 10.
    // 90 is flagged, but without a page number there is nothing to split.
    CheckRun run(book, std::nullopt);
    for (int i = 0; i < 4; ++i)
        run.wordTally[book.order[i]] = 10;
    run.wordTally["loose"] = 90;
    BookChecks::heavyPages(run);
    ASSERT_EQ(run.issues.size(), 1u);
    EXPECT_EQ(run.issues[0].page, "loose");
    EXPECT_EQ(run.issues[0].fix, std::nullopt);
}

TEST(BookChecks, PictureResolutionCountsDistinctFiles) {
    Book book = bookOf(2);
    CheckRun run(book, std::nullopt);
    BookChecks::pictureResolution(run);
    EXPECT_TRUE(run.issues.empty());

    run.resolutionTally["images/a.jpg"] = 250;
    run.resolutionTally["images/b.jpg"] = 180.97;
    BookChecks::pictureResolution(run);
    std::vector<Issue> expected = {
        {.level = Level::warning,
         .code = "low-ppi",
         .message = "2 picture file(s) are below 300 pixels per inch in print (lowest "
                    "180). They "
                    "will print softer than the text; bigger pictures print sharper."}};
    EXPECT_EQ(run.issues, expected);
}

// Below 24 pages the message names the blank pages the export adds, 24 minus the count: 23 gives 1
// and 0 gives 24. From 24 pages on, an odd count gets a one-page note and an even count gets none.
TEST(BookChecks, PageCount) {
    struct Case {
        int pages;
        std::optional<std::string> message;
    };
    const Case cases[] = {
        {0, "Amazon prints paperbacks from 24 pages. The book has 0; the Amazon "
            "export adds 24 "
            "blank page(s) at the end unless you add pages."},
        {23, "Amazon prints paperbacks from 24 pages. The book has 23; the "
             "Amazon export adds 1 "
             "blank page(s) at the end unless you add pages."},
        {24, std::nullopt},
        {25, "The page count is odd; the Amazon export adds one blank page at "
             "the end."},
        {26, std::nullopt},
    };
    for (const Case &c : cases) {
        Book book = bookOf(c.pages);
        CheckRun run(book, std::nullopt);
        BookChecks::pageCount(run);
        if (!c.message) {
            EXPECT_TRUE(run.issues.empty()) << c.pages;
            continue;
        }
        std::vector<Issue> expected = {
            {.level = Level::info, .code = "page-count", .message = *c.message}};
        EXPECT_EQ(run.issues, expected) << c.pages;
    }

    // An id of the order without a page still counts.
    Book book = bookOf(24);
    // p24 stays in the order while its page is erased, and the count is still 24, so the pass
    // counts entries of the order.
    book.pages.erase("p24");
    CheckRun run(book, std::nullopt);
    BookChecks::pageCount(run);
    EXPECT_TRUE(run.issues.empty());
}

TEST(BookChecks, EditionRules) {
    Book book = bookOf(2);
    book.languages = {"en", "fr", "ru", "xh"};
    book.title["fr"] = ""; // an empty title is a title
    book.sizes["fr"] = 13.5;
    book.sizes["ru"] = 14;
    book.style.size = 12;
    // Only fr, ru and xh are checked, so en is skipped. Per language the findings come in the
    // order title, small-text, kdp-language. xh has no size of its own, so the style's 12 pt
    // applies. ru's 14 pt is not reported as small while fr's 13.5 pt is.
    CheckRun run(book, std::vector<std::string>{"fr", "ru", "xh"});
    BookChecks::editionRules(run);
    std::vector<Issue> expected = {
        {.level = Level::warning,
         .code = "small-text",
         .lang = "fr",
         .message = "Text size 13.5 pt is small for children (16\u201324 pt "
                    "reads best aloud)."},
        {.level = Level::warning,
         .code = "title",
         .lang = "ru",
         .message = "No Russian title.",
         .fix = "title ru <<<\u2026>>>"},
        {.level = Level::info,
         .code = "kdp-language",
         .lang = "ru",
         .message = "Amazon KDP does not print books in Russian (checked "
                    "28.10.2026). Use the "
                    "home-print PDF or a local printer."},
        {.level = Level::warning,
         .code = "title",
         .lang = "xh",
         .message = "No Xhosa title.",
         .fix = "title xh <<<\u2026>>>"},
        {.level = Level::warning,
         .code = "small-text",
         .lang = "xh",
         .message = "Text size 12 pt is small for children (16\u201324 pt reads "
                    "best aloud)."},
        {.level = Level::info,
         .code = "kdp-language",
         .lang = "xh",
         .message = "Amazon KDP does not print books in Xhosa (checked "
                    "28.10.2026). Use the "
                    "home-print PDF or a local printer."},
    };
    EXPECT_EQ(run.issues, expected);
}

// all runs the passes in a fixed sequence, and the book is built so that each pass yields at least
// one code. With no edition list, every book language is checked, so ru lacks a title.
TEST(BookChecks, PassOrder) {
    Book book = bookOf(3);
    pageAt(book, 1).spreadSuggested = true;
    pageAt(book, 1).spread = SpreadSide::left;
    book.languages = {"en", "ru"};
    CheckRun run(book, std::nullopt);
    run.resolutionTally["images/p01.jpg"] = 100;
    for (int i = 0; i < 3; ++i)
        run.wordTally[book.order[i]] = 5;
    // The extra tally makes four counts, {5, 5, 5, 200}, whose upper middle is 5, so 200 is
    // flagged as heavy.
    run.wordTally["extra"] = 200;
    BookChecks::all(run);
    std::vector<std::string> expected = {
        "spread-suggested", "spread-side", "spread-pair", "heavy-page",
        "low-ppi",          "page-count",  "title",       "kdp-language"};
    EXPECT_EQ(codes(run.issues), expected);
}

} // namespace
} // namespace plumet
