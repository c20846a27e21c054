/*
 * Checks the book model: defaults, language fallbacks for title and text size, how page references
 * resolve to ids, how new page ids are picked, page numbering, page lookups and equality.
 * bookWithOrder sets the reading order and the stored pages separately, so an order may name
 * missing pages and stored pages may be left out of the order.
 */
#include "Model/Book.hpp"
#include "Model/PageNumbers.hpp"

#include <gtest/gtest.h>

namespace plumet {
namespace {

Book bookWithOrder(std::vector<std::string> order, std::vector<std::string> pageIDs) {
    Book book;
    book.order = std::move(order);
    for (const std::string &id : pageIDs)
        book.pages[id] = Page{.id = id};
    return book;
}

// With no title and no per-language size, titleFor gives "Untitled" and sizeFor gives the style
// size, 18; the one language, "en", is also the main language.
TEST(Book, DefaultsAreThoseOfANewBook) {
    Book book;
    EXPECT_TRUE(book.title.empty());
    EXPECT_EQ(book.languages, std::vector<std::string>{"en"});
    EXPECT_EQ(book.trim.id, "square-8.5");
    EXPECT_EQ(book.style.font, "Andika");
    EXPECT_EQ(book.style.size, 18);
    EXPECT_EQ(book.style.minSize, 14);
    EXPECT_EQ(book.style.lineHeight, 1.32);
    EXPECT_EQ(book.style.headingScale, 1.4);
    EXPECT_EQ(book.style.color, "#2B2118");
    EXPECT_EQ(book.style.align, Align::center);
    EXPECT_EQ(book.style.padding, 0.16);
    EXPECT_EQ(book.style.paragraphSpacing, 0.45);
    EXPECT_EQ(book.cover.backColor, "#F4EBD9");
    EXPECT_FALSE(book.cover.front);
    EXPECT_FALSE(book.cover.back);
    EXPECT_TRUE(book.sizes.empty() && book.artStyle.empty() && book.characters.empty() &&
                book.order.empty() && book.pages.empty() && book.cover.backText.empty());
    EXPECT_EQ(book.mainLanguage(), "en");
    EXPECT_EQ(book.titleFor("en"), "Untitled");
    EXPECT_EQ(book.sizeFor("en"), 18);
}

// titleFor tries the asked language, then the main language, then "Untitled"; an empty language
// list makes "en" the main language, and a title in any other language is never used.
TEST(Book, TitleFallsBackToMainLanguageThenUntitled) {
    Book book;
    book.languages = {"de", "en"};
    book.title = {{"de", "Der Fuchs"}};
    EXPECT_EQ(book.titleFor("en"), "Der Fuchs");

    book.languages = {};
    book.title = {{"en", "The Fox"}};
    EXPECT_EQ(book.mainLanguage(), "en");
    EXPECT_EQ(book.titleFor("fr"), "The Fox");

    book.languages = {"de"};
    book.title = {{"fr", "Le Renard"}};
    EXPECT_EQ(book.titleFor("en"), "Untitled");
}

TEST(Book, SizeFallsBackToStyle) {
    Book book;
    book.sizes = {{"fr", 16}};
    book.style.size = 20;
    EXPECT_EQ(book.sizeFor("fr"), 16);
    EXPECT_EQ(book.sizeFor("de"), 20);
}

TEST(Book, PageReferencesByNumber) {
    Book book = bookWithOrder({"p01", "p02", "p03"}, {"p01", "p02", "p03", "4", " 2"});
    struct Case {
        const char *reference;
        std::optional<std::string> id;
    };
    // After blanks, including no-break spaces, and "#" marks are trimmed from both ends, a whole
    // number with an optional "+" is a 1-based place in the order; 0, negatives and places past
    // the order find nothing. The blank between "#" and "2" is kept, so "# 2" finds the id " 2".
    const Case cases[] = {
        {"2", "p02"},
        {" #2 ", "p02"},
        {"##2##", "p02"},
        {"+2", "p02"},
        {"\t3\u00A0", "p03"},
        {"0", std::nullopt},
        {"-1", std::nullopt},
        {"4", std::nullopt},                    // numbers never find ids
        {"99999999999999999999", std::nullopt}, // beyond 64 bits: an id
        {"# 2", " 2"},                          // inner blank stays
        {"2\n", std::nullopt},                  // line breaks stay
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"#", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(book.pageID(c.reference), c.id) << '"' << c.reference << '"';
}

TEST(Book, PageReferencesByIDExactThenCaseless) {
    Book book = bookWithOrder({"p01", "x9"}, {"p01", "p02", "Caf\u00E9"});
    // A position wins even when its page is missing: "2" gives "x9", which orderedPages skips.
    // Otherwise an exact id comes first, then one that matches ignoring case and accent
    // composition.
    EXPECT_EQ(book.pageID("2"), "x9"); // a position, whether or not the page exists
    EXPECT_EQ(book.orderedPages().size(), 1u);
    EXPECT_EQ(book.pageID("P02"), "p02");
    EXPECT_EQ(book.pageID("p02"), "p02");
    EXPECT_EQ(book.pageID("CAFE\u0301"), "Caf\u00E9"); // caseless and canonical
    EXPECT_EQ(book.pageID("p99"), std::nullopt);
}

TEST(Book, NewPageIDCountsPagesThenSkipsTakenIDs) {
    struct Case {
        std::vector<std::string> pages;
        std::string expected;
    };
    std::vector<std::string> ninetyNine;
    for (int i = 1; i <= 99; ++i)
        ninetyNine.push_back((i < 10 ? "p0" : "p") + std::to_string(i));
    // A new id is "p" plus the page count plus one, at least two digits, moving up past taken ids:
    // with p02 and p04 the count gives the free p03; with p02 and p03 it gives p03, which is
    // taken, so p04. Passing "p01" changes none of these results.
    const Case cases[] = {
        {{"p01", "p02", "p03"}, "p04"}, {{"p02", "p04"}, "p03"}, {{"p03"}, "p02"},
        {{"p02", "p03"}, "p04"},        {ninetyNine, "p100"},    {{}, "p01"},
    };
    for (const Case &c : cases) {
        Book book = bookWithOrder({}, c.pages);
        EXPECT_EQ(book.newPageID(), c.expected);
        EXPECT_EQ(book.newPageID("p01"), c.expected);
    }
}

TEST(Book, OrderedPagesAndNumbersFollowTheOrder) {
    // orderedPages walks the order, skipping ids with no page and keeping repeats; number is the
    // 1-based first place of an id in the order, so p03 is 2.
    Book book = bookWithOrder({"p01", "p03", "gone", "p03"}, {"p01", "p02", "p03"});
    std::vector<std::string> ids;
    for (const Page &page : book.orderedPages())
        ids.push_back(page.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"p01", "p03", "p03"}));
    EXPECT_EQ(book.number("p03"), 2u);
    EXPECT_EQ(book.number("gone"), 3u); // the order alone counts
    EXPECT_EQ(book.number("p02"), std::nullopt);
}

// The page numbers looked up all at once give what the book gives one by
// one: the first place of an id, under canonical equivalence, or none.
TEST(Book, PageNumbersLookedUpAtOnceAreTheBooksNumbers) {
    Book book = bookWithOrder({"p01", "p03", "gone", "p03", "Caf\u00e9", "cafe\u0301"},
                              {"p01", "p02", "p03"});
    PageNumbers numbers(book.order);
    for (const char *id :
         {"p01", "p03", "gone", "p02", "Cafe\u0301", "Caf\u00e9", "caf\u00e9", "P01", ""}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(numbers.number(id), book.number(id));
    }
    EXPECT_EQ(numbers.number("Cafe\u0301"), 5u);
    EXPECT_EQ(numbers.number("caf\u00e9"), 6u);
}

TEST(Page, PictureAndBlockLookups) {
    Page page{.id = "p01", .pageTemplate = Template::bottom, .image = "images/p01.png"};
    page.images = {{"de", "images/p01-de.png"}};
    // imagePath prefers the language's own picture, then the page's single picture, and gives
    // nothing when neither is set.
    EXPECT_EQ(page.imagePath("de"), "images/p01-de.png");
    EXPECT_EQ(page.imagePath("en"), "images/p01.png");
    EXPECT_EQ(Page{.id = "p02"}.imagePath("en"), std::nullopt);

    page.blocks = {TextBlock{.id = "a", .text = {{"en", "first"}}},
                   TextBlock{.id = "a", .text = {{"en", "second"}}}};
    // block returns the first block with the id, so of the two "a" blocks the one holding "first"
    // wins.
    ASSERT_NE(page.block("a"), nullptr);
    EXPECT_EQ(*page.block("a")->text.get("en"), "first");
    EXPECT_EQ(page.block("b"), nullptr);
}

// Maps compare regardless of insertion order and texts under canonical equivalence; a size entry
// counts even when it equals the default of 18.
TEST(Book, EqualityIsFieldByFieldUnderCanonicalEquivalence) {
    Book a;
    a.title["en"] = "Caf\u00E9";
    a.title["fr"] = "Le caf\u00E9";
    a.pages["p01"] = Page{.id = "p01", .picture = "A fox"};
    a.order = {"p01"};

    Book b;
    b.title["fr"] = "Le cafe\u0301"; // other insertion order, decomposed text
    b.title["en"] = "Cafe\u0301";
    b.pages["p01"] = Page{.id = "p01", .picture = "A fox"};
    b.order = {"p01"};
    EXPECT_EQ(a, b);

    Book c = b;
    c.pages["p01"].spreadSuggested = true;
    EXPECT_NE(a, c);

    Book d = b;
    d.cover.front = "";
    EXPECT_NE(a, d); // absent differs from the empty text

    Book e = b;
    e.sizes["en"] = 18;
    EXPECT_NE(a, e);

    Book f = b;
    f.pages["p01"].blocks.push_back(TextBlock{.id = "text1", .zone = {0.1, 0.1, 0.5, 0.5}});
    Book g = f;
    EXPECT_EQ(f, g);
    g.pages["p01"].blocks[0].zone.w = 0.6;
    EXPECT_NE(f, g);
}

} // namespace
} // namespace plumet
