#include "Commands/CommandRunner.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace plumet {
namespace {

const char *longText = "Le petit renard courut jusqu'à la rivière pour chercher la lune, puis il "
                       "attendit longtemps sous le grand arbre que le hibou revienne le voir.";

// An English-French book of three white pages (no book folder, so no
// pictures); the French text of `longPages` is far too long for its place.
Book fitBook(const std::vector<std::string> &longPages) {
    Book book;
    book.languages = {"en", "fr"};
    book.sizes.insert_or_assign("en", 15);
    book.sizes.insert_or_assign("fr", 16.5);
    book.order = {"p01", "p02", "p03"};
    for (const std::string &id : book.order) {
        Page page{.id = id};
        TextBlock block{.id = "text", .zone = NRect{0.3, 0.75, 0.4, 0.1}};
        block.text.insert_or_assign("en", "Hi.");
        bool isLong = std::find(longPages.begin(), longPages.end(), id) != longPages.end();
        block.text.insert_or_assign("fr", isLong ? longText : "Salut.");
        page.blocks.push_back(block);
        book.pages.insert_or_assign(id, page);
    }
    return book;
}

TEST(FitSizesVerb, MainEditionLosesItsSizeAndOthersAreFitted) {
    CommandRunner runner(fitBook({}), "/nonexistent/book");
    runner.run("fit-sizes");
    EXPECT_EQ(runner.log, std::vector<std::string>{"French: 18.0 pt on every page."});
    EXPECT_EQ(runner.book.sizes.get("en"), nullptr);
    ASSERT_NE(runner.book.sizes.get("fr"), nullptr);
    EXPECT_EQ(*runner.book.sizes.get("fr"), 18);
    EXPECT_TRUE(runner.touched.empty());
}

// The one way a command changes the book without a log line.
TEST(FitSizesVerb, TheMainEditionAloneLogsNothing) {
    CommandRunner runner(fitBook({"p02"}), "/nonexistent/book");
    runner.run("fit-sizes en");
    EXPECT_TRUE(runner.log.empty());
    EXPECT_EQ(runner.book.sizes.get("en"), nullptr);
    EXPECT_EQ(*runner.book.sizes.get("fr"), 16.5);
}

TEST(FitSizesVerb, NamesThePagesStillTooLongAtTheSmallestSize) {
    Book book = fitBook({"p01", "p03"});
    book.style.minSize = 17;
    CommandRunner runner(book, "/nonexistent/book");
    runner.run("fit-sizes fr de");
    EXPECT_EQ(runner.log,
              (std::vector<std::string>{
                  "French: 17.0 pt on every page; still too long on 1, 3 \u2014 shorten those.",
                  "German: 18.0 pt on every page."}));
    EXPECT_EQ(*runner.book.sizes.get("fr"), 17);
    // A code given is fitted whether or not the book has it; English was not asked for.
    EXPECT_EQ(*runner.book.sizes.get("de"), 18);
    EXPECT_EQ(*runner.book.sizes.get("en"), 15);
}

} // namespace
} // namespace plumet
