/*
 * Tests the pieces around a check's findings: Issue levels, ids, equality and hashing;
 * CheckReport's counts, its per-page and per-edition lookups and its text ordered by a book's
 * reading order; the CheckRules catalogue; and Checker's number format for messages. Reports are
 * filled by hand from small issues, so each rule is pinned without running a check.
 */
#include "Check/CheckReport.hpp"
#include "Check/CheckRules.hpp"
#include "Check/Checker.hpp"
#include "Check/Issue.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

namespace plumet {
namespace {

using Level = Issue::Level;

// Makes an overflow issue with no block. Tests vary only its level, page, edition, message and
// fix.
Issue issue(Level level, std::optional<std::string> page, std::optional<std::string> lang,
            std::string message = "m", std::optional<std::string> fix = std::nullopt) {
    return {.level = level,
            .code = "overflow",
            .page = std::move(page),
            .block = std::nullopt,
            .lang = std::move(lang),
            .message = std::move(message),
            .fix = std::move(fix)};
}

// Three pages without pictures in reading order, so the text rendering can give page numbers.
Book threePages() {
    Book book;
    book.order = {"p01", "p02", "p03"};
    for (const std::string &id : book.order)
        book.pages[id] = Page{.id = id};
    return book;
}

// Raw values 0 to 2 map to info, warning and error, and anything else maps to nullopt. Levels
// compare in that order, and names parse case-sensitively.
TEST(IssueLevel, RawValuesWordsAndOrder) {
    EXPECT_EQ(Issue::levelFromRaw(0), Level::info);
    EXPECT_EQ(Issue::levelFromRaw(1), Level::warning);
    EXPECT_EQ(Issue::levelFromRaw(2), Level::error);
    EXPECT_EQ(Issue::levelFromRaw(-1), std::nullopt);
    EXPECT_EQ(Issue::levelFromRaw(3), std::nullopt);
    EXPECT_LT(Level::info, Level::warning);
    EXPECT_LT(Level::warning, Level::error);
    EXPECT_GE(Level::error, Level::warning);
    EXPECT_EQ(toString(Level::info), "info");
    EXPECT_EQ(toString(Level::warning), "warning");
    EXPECT_EQ(toString(Level::error), "error");
    EXPECT_EQ(fromString<Level>("warning"), Level::warning);
    EXPECT_EQ(fromString<Level>("Warning"), std::nullopt);
}

TEST(Issue, IDNamesEveryPlaceAndTheMessageHash) {
    Issue a{.level = Level::error,
            .code = "overflow",
            .page = "p03",
            .block = "text",
            .lang = "fr",
            .message = "The text does not fit.",
            .fix = "split 3"};
    Issue same = a;
    Issue otherMessage = a;
    otherMessage.message = "Another sentence.";
    EXPECT_EQ(a.id(), same.id());
    EXPECT_NE(a.id(), otherMessage.id());
    // The id joins code, page, block and lang with bars and ends with a hash of the message, so
    // two issues that differ only in message get different ids.
    EXPECT_EQ(a.id().rfind("overflow|p03|text|fr|", 0), 0u) << a.id();

    Issue bookLevel{.level = Level::info, .code = "page-count", .message = "x"};
    std::string id = bookLevel.id();
    // Absent fields leave empty slots between the bars.
    EXPECT_EQ(id.rfind("page-count||||", 0), 0u) << id;
    // The hash is a signed 64-bit decimal.
    std::string hash = id.substr(std::string("page-count||||").size());
    ASSERT_FALSE(hash.empty());
    EXPECT_NO_THROW((void)std::stoll(hash));
}

// An absent and an empty optional field must differ in both == and hash.
TEST(Issue, EqualityAndHashTellAbsentFromEmpty) {
    Issue absent = issue(Level::warning, "p01", std::nullopt);
    Issue empty = issue(Level::warning, "p01", "");
    EXPECT_NE(absent, empty);
    EXPECT_NE(absent.hash(), empty.hash());

    Issue noFix = issue(Level::warning, "p01", "en");
    Issue emptyFix = issue(Level::warning, "p01", "en", "m", "");
    EXPECT_NE(noFix, emptyFix);
    EXPECT_NE(noFix.hash(), emptyFix.hash());

    // A value moved from one optional field to the next is another issue.
    Issue onPage = issue(Level::info, "x", std::nullopt);
    Issue onLang = issue(Level::info, std::nullopt, "x");
    EXPECT_NE(onPage, onLang);
    EXPECT_NE(onPage.hash(), onLang.hash());

    // Canonically equivalent texts are the same text.
    Issue composed = issue(Level::info, "p01", "fr", "Caf\u00e9");
    Issue decomposed = issue(Level::info, "p01", "fr", "Cafe\u0301");
    // Messages compare after canonical Unicode normalization, so é equals e followed by a
    // combining acute.
    EXPECT_EQ(composed, decomposed);
    EXPECT_EQ(composed.hash(), decomposed.hash());
    EXPECT_EQ(composed.id(), decomposed.id());

    std::unordered_set<Issue> set{absent, empty, absent};
    // absent appears twice and collapses into one entry while empty stays apart, giving 2.
    EXPECT_EQ(set.size(), 2u);
}

TEST(CheckReport, EmptyReport) {
    CheckReport report;
    EXPECT_EQ(report.errors(), 0);
    EXPECT_EQ(report.warnings(), 0);
    EXPECT_EQ(report.worst("p01", std::nullopt), std::nullopt);
    EXPECT_EQ(report.worst("p01", "en"), std::nullopt);
    // An empty report has zero counts, no worst level on any page and a fixed all-good text.
    EXPECT_EQ(report.text(threePages()), "All good: every text fits its place on every page.");
}

TEST(CheckReport, CountsAndWorstByEdition) {
    CheckReport report;
    report.issues = {issue(Level::info, "p01", "en"), issue(Level::error, "p01", "de"),
                     issue(Level::warning, "p01", std::nullopt),
                     issue(Level::error, std::nullopt, "en"), issue(Level::info, "p02", "en")};
    // errors() includes the book-level error, and info issues are counted by neither total.
    EXPECT_EQ(report.errors(), 2);
    EXPECT_EQ(report.warnings(), 1);

    // The page-wide warning counts in every edition; the de error only in de.
    EXPECT_EQ(report.worst("p01", "en"), Level::warning);
    EXPECT_EQ(report.worst("p01", "de"), Level::error);
    // fr has no issue of its own on p01, so only the page-wide warning counts.
    EXPECT_EQ(report.worst("p01", "fr"), Level::warning);
    // Without an edition, every issue on the page counts whatever its lang, so the de error wins.
    EXPECT_EQ(report.worst("p01", std::nullopt), Level::error);
    EXPECT_EQ(report.worst("p02", "de"), std::nullopt);
    EXPECT_EQ(report.worst("p02", "en"), Level::info);
    EXPECT_EQ(report.worst("p09", std::nullopt), std::nullopt);

    // Book-level findings belong to no page.
    std::vector<Issue> onFirst = report.issuesOf("p01");
    // issuesOf keeps report order and takes every issue on p01, including the one of another
    // edition.
    ASSERT_EQ(onFirst.size(), 3u);
    EXPECT_EQ(onFirst[0], report.issues[0]);
    EXPECT_EQ(onFirst[2], report.issues[2]);
    EXPECT_TRUE(report.issuesOf("p03").empty());
}

TEST(CheckReport, LayoutsByPageAndEdition) {
    CheckReport report;
    // key combines page id and lang. layout looks that key up and returns nullptr when it is
    // absent.
    report.layouts[CheckReport::key("p01", "en")] = PageLayout{.pageID = "p01", .lang = "en"};
    ASSERT_NE(report.layout("p01", "en"), nullptr);
    EXPECT_EQ(report.layout("p01", "en")->pageID, "p01");
    EXPECT_EQ(report.layout("p01", "fr"), nullptr);
    EXPECT_EQ(report.layout("p02", "en"), nullptr);
    // Page ids are texts: a decomposed accent finds the precomposed one.
    report.layouts[CheckReport::key("f\u00e9e", "fr")] = PageLayout{.pageID = "f\u00e9e"};
    ASSERT_NE(report.layout("fe\u0301e", "fr"), nullptr);
    EXPECT_EQ(report.layout("fe\u0301e", "fr")->pageID, "f\u00e9e");
}

// Text sorts by level with errors first, then by position in the reading order. Issues on no page
// or on a page outside the order come ahead of ordered ones, and ties keep report order. A line
// shows the page number and id, the edition in brackets and the fix after an arrow.
TEST(CheckReport, TextOrdersByLevelThenReadingOrder) {
    Book book = threePages();
    CheckReport report;
    report.issues = {
        issue(Level::info, "p01", std::nullopt, "Info on page one."),
        issue(Level::warning, "p03", "fr", "Warning on page three.", "fit 3 text bubble"),
        issue(Level::error, "p02", "en", "Error on page two.", "split 2"),
        issue(Level::warning, std::nullopt, "xh", "No Xhosa title.", "title xh <<<\u2026>>>"),
        issue(Level::error, "p01", std::nullopt, "Error on page one."),
        issue(Level::info, std::nullopt, std::nullopt, "Book-level info."),
        issue(Level::warning, "gone", std::nullopt, "Warning on a page not in the order."),
        issue(Level::warning, "p03", std::nullopt, "Second warning on page three."),
    };
    std::vector<Issue> before = report.issues;
    EXPECT_EQ(report.text(book), "error: page 1 (p01): Error on page one.\n"
                                 "error: page 2 (p02) [en]: Error on page two.  \u2192 split 2\n"
                                 "warning: [xh]: No Xhosa title.  \u2192 title xh <<<\u2026>>>\n"
                                 "warning: Warning on a page not in the order.\n"
                                 "warning: page 3 (p03) [fr]: Warning on page three.  \u2192 fit 3 "
                                 "text bubble\n"
                                 "warning: page 3 (p03): Second warning on page three.\n"
                                 "info: Book-level info.\n"
                                 "info: page 1 (p01): Info on page one.");
    EXPECT_EQ(report.issues, before); // the report itself keeps its order
}

TEST(CheckRules, CatalogueAndTitles) {
    // The catalogue holds 15 rules with distinct codes, from overflow to no-picture, each with a
    // title and a rule text.
    ASSERT_EQ(CheckRules::all.size(), 15u);
    EXPECT_EQ(CheckRules::all.front().code, "overflow");
    EXPECT_EQ(CheckRules::all.back().code, "no-picture");
    std::unordered_set<std::string_view> codes;
    for (const CheckRules::Rule &rule : CheckRules::all) {
        codes.insert(rule.code);
        EXPECT_FALSE(rule.title.empty());
        EXPECT_FALSE(rule.rule.empty());
    }
    EXPECT_EQ(codes.size(), 15u);
    EXPECT_EQ(CheckRules::title("overflow"), "Text fits its place");
    EXPECT_EQ(CheckRules::title("kdp-language"), "Amazon's languages");
    for (const char *code : {"picture-missing", "spread-pair", "title", "small-text"}) {
        EXPECT_FALSE(codes.contains(code));
        // title falls back to the code itself for codes outside the catalogue.
        EXPECT_EQ(CheckRules::title(code), code);
    }
}

TEST(Checker, NumberFormatForMessages) {
    // Whole values print without a decimal point and others with one decimal: 17.25 gives 17.2,
    // 17.35 gives 17.4, and 18.0000001 keeps 18.0 because it is not whole.
    const std::pair<double, const char *> cases[] = {
        {14, "14"},    {13.5, "13.5"}, {17.25, "17.2"},  {17.35, "17.4"},
        {0.04, "0.0"}, {-0.5, "-0.5"}, {1e6, "1000000"}, {18.0000001, "18.0"},
    };
    for (const auto &[value, text] : cases)
        EXPECT_EQ(Checker::fmt(value), text) << value;
}

} // namespace
} // namespace plumet
