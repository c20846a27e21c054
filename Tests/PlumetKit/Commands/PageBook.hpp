#pragma once

#include "Commands/CommandRunner.hpp"
#include "Model/CommandError.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace plumet::testing {

// An English book of seven pages in reading order and one outside it, with
// the kinds of pages the page and block verbs tell apart:
//   p01 bottom, picture, block "text"       p05 cloud, right half of p04's picture,
//   p02 cloud, picture (and a French one),        block "text2" only
//       block "text" in its own place       p06 cloud, picture, spread suggested
//   p03 picture only, no blocks             p07 bottom, no picture
//   p04 bottom, left half of a two-page     loose: top, not in the reading order
//       picture, blocks "text" and "en"
inline Book pageBook() {
    Book book;
    book.order = {"p01", "p02", "p03", "p04", "p05", "p06", "p07"};
    auto textBlock = [](const std::string &id, Template pageTemplate, const std::string &text) {
        TextBlock block{.id = id, .zone = *defaultZone(pageTemplate)};
        block.text.insert_or_assign("en", text);
        return block;
    };
    auto add = [&](Page page) { book.pages.insert_or_assign(page.id, std::move(page)); };

    Page p01{.id = "p01", .pageTemplate = Template::bottom, .image = "images/p01.jpg"};
    p01.blocks = {textBlock("text", Template::bottom, "One")};
    add(p01);
    Page p02{.id = "p02", .pageTemplate = Template::cloud, .image = "images/p02.jpg"};
    p02.images.insert_or_assign("fr", "images/p02-fr.jpg");
    p02.blocks = {textBlock("text", Template::cloud, "Two")};
    p02.blocks[0].zone = NRect{0.2, 0.25, 0.5, 0.4};
    add(p02);
    add(Page{.id = "p03", .pageTemplate = Template::picture, .image = "images/p03.jpg"});
    Page p04{.id = "p04",
             .pageTemplate = Template::bottom,
             .image = "images/wide.jpg",
             .spread = SpreadSide::left};
    p04.blocks = {textBlock("text", Template::bottom, "Four"),
                  textBlock("en", Template::top, "Four on top")};
    add(p04);
    Page p05{.id = "p05",
             .pageTemplate = Template::cloud,
             .image = "images/wide.jpg",
             .spread = SpreadSide::right};
    p05.blocks = {textBlock("text2", Template::cloud, "Five")};
    add(p05);
    Page p06{.id = "p06",
             .pageTemplate = Template::cloud,
             .image = "images/p06.jpg",
             .spreadSuggested = true};
    p06.blocks = {textBlock("text", Template::cloud, "Six")};
    add(p06);
    Page p07{.id = "p07", .pageTemplate = Template::bottom};
    p07.blocks = {textBlock("text", Template::bottom, "Seven")};
    add(p07);
    Page loose{.id = "loose", .pageTemplate = Template::top};
    loose.blocks = {textBlock("text", Template::top, "Loose")};
    add(loose);
    return book;
}

inline Page &pageOf(Book &book, const char *id) { return *book.pages.get(id); }

using PageSet = std::set<std::string, Unicode::CanonicalLess>;

// A script run on the page book: the log it writes, what it does to the book
// (everything else stays) and the pages it marks touched.
struct PageVerbCase {
    const char *script;
    std::vector<std::string> log;
    std::function<void(Book &)> change;
    std::vector<std::string> touched;
    friend void PrintTo(const PageVerbCase &c, std::ostream *out) { *out << c.script; }
};

inline void expectRun(const PageVerbCase &c, Book (*makeBook)() = pageBook) {
    CommandRunner runner(makeBook(), "/nonexistent/book");
    runner.run(c.script);
    Book expected = makeBook();
    c.change(expected);
    EXPECT_TRUE(runner.book == expected);
    EXPECT_EQ(runner.log, c.log);
    EXPECT_EQ(runner.touched, PageSet(c.touched.begin(), c.touched.end()));
}

// A script that fails: its message, and a book, log and touched set left alone.
struct PageErrorCase {
    const char *script;
    std::string message;
    friend void PrintTo(const PageErrorCase &c, std::ostream *out) { *out << c.script; }
};

inline void expectFailure(const PageErrorCase &c, Book (*makeBook)() = pageBook) {
    CommandRunner runner(makeBook(), "/nonexistent/book");
    try {
        runner.run(c.script);
        ADD_FAILURE() << "no error";
    } catch (const CommandError &error) {
        EXPECT_EQ(error.message(), c.message);
    }
    EXPECT_TRUE(runner.book == makeBook());
    EXPECT_TRUE(runner.log.empty());
    EXPECT_TRUE(runner.touched.empty());
}

} // namespace plumet::testing
