#include "Commands/CommandRunner.hpp"
#include "PageBook.hpp"

#include <gtest/gtest.h>

namespace plumet {
namespace {

using testing::pageOf;

// Page 1 holds two paragraphs in English and French and an empty German text;
// page 2 a short text in English and German; page 3 is picture-only without
// blocks; page 4 has no blocks at all; page 5 starts with a heading.
Book paragraphBook() {
    Book book;
    book.languages = {"en", "fr", "de"};
    book.order = {"a", "b", "c", "d", "e"};
    auto page = [&](const char *id, Template pageTemplate,
                    std::vector<std::pair<const char *, const char *>> texts) {
        Page made{.id = id, .pageTemplate = pageTemplate};
        if (!texts.empty()) {
            TextBlock block{.id = "text", .zone = *defaultZone(pageTemplate)};
            for (const auto &[lang, text] : texts)
                block.text.insert_or_assign(lang, text);
            made.blocks.push_back(block);
            made.blocks.push_back(TextBlock{.id = "note", .zone = {0.1, 0.1, 0.2, 0.1}});
            made.blocks.back().text.insert_or_assign("en", "untouched");
        }
        book.pages.insert_or_assign(id, made);
    };
    page("a", Template::bottom,
         {{"en", "P1 line\nP1 second\n\nP2"}, {"fr", "Un\n\nDeux"}, {"de", ""}});
    page("b", Template::cloud, {{"en", "T"}, {"de", "Ziel"}});
    page("c", Template::picture, {});
    page("d", Template::bottom, {});
    page("e", Template::top, {{"en", "# Title\nAfter heading\n\nLast"}});
    return book;
}

void setText(Book &book, const char *page, const char *lang, const char *text) {
    pageOf(book, page).blocks.front().text.insert_or_assign(lang, text);
}

class MoveTextTest : public ::testing::TestWithParam<testing::PageVerbCase> {};

TEST_P(MoveTextTest, MovesWholeParagraphsInEveryEdition) {
    testing::expectRun(GetParam(), paragraphBook);
}

const testing::PageVerbCase moveTextCases[] = {
    {"move-text 1 first 1 to 2",
     {"Moved 1 paragraph(s) from page 1 to page 2."},
     [](Book &b) {
         setText(b, "a", "en", "P2");
         setText(b, "b", "en", "T\n\nP1 line\nP1 second");
         setText(b, "a", "fr", "Deux");
         setText(b, "b", "fr", "Un");
     },
     {"a", "b"}},
    {"move-text a last 1 to b",
     {"Moved 1 paragraph(s) from page 1 to page 2."},
     [](Book &b) {
         setText(b, "a", "en", "P1 line\nP1 second");
         setText(b, "b", "en", "P2\n\nT");
         setText(b, "a", "fr", "Un");
         setText(b, "b", "fr", "Deux");
     },
     {"a", "b"}},
    // Any word but "first" takes from the end; the count asked for is logged.
    {"move-text 1 end 5 to 2",
     {"Moved 5 paragraph(s) from page 1 to page 2."},
     [](Book &b) {
         setText(b, "a", "en", "");
         setText(b, "b", "en", "P1 line\nP1 second\n\nP2\n\nT");
         setText(b, "a", "fr", "");
         setText(b, "b", "fr", "Un\n\nDeux");
     },
     {"a", "b"}},
    // A heading is a paragraph of its own, and so is what follows it.
    {"move-text 5 first 2 to 2",
     {"Moved 2 paragraph(s) from page 5 to page 2."},
     [](Book &b) {
         setText(b, "e", "en", "Last");
         setText(b, "b", "en", "T\n\n# Title\n\nAfter heading");
     },
     {"e", "b"}},
    // A target without blocks gets one in its template's place (a bottom
    // place on a picture-only page, which stays picture-only).
    {"move-text 1 first 1 to 3",
     {"Moved 1 paragraph(s) from page 1 to page 3."},
     [](Book &b) {
         setText(b, "a", "en", "P2");
         setText(b, "a", "fr", "Deux");
         TextBlock block{.id = "text", .zone = *defaultZone(Template::bottom)};
         block.text.insert_or_assign("en", "P1 line\nP1 second");
         block.text.insert_or_assign("fr", "Un");
         pageOf(b, "c").blocks = {block};
     },
     {"a", "c"}},
    {"move-text 1 first 0 to 2",
     {"Moved 0 paragraph(s) from page 1 to page 2."},
     [](Book &) {},
     {"a", "b"}},
    // Within one page the paragraphs go round it, never doubled.
    {"move-text 1 first 1 to 1",
     {"Moved 1 paragraph(s) from page 1 to page 1."},
     [](Book &b) {
         setText(b, "a", "en", "P2\n\nP1 line\nP1 second");
         setText(b, "a", "fr", "Deux\n\nUn");
     },
     {"a"}},
    // The first "to" names the target, whatever stands after it.
    {"move-text 2 first 1 to 1 to 5",
     {"Moved 1 paragraph(s) from page 2 to page 1."},
     [](Book &b) {
         setText(b, "b", "en", "");
         setText(b, "a", "en", "P1 line\nP1 second\n\nP2\n\nT");
         setText(b, "b", "de", "");
         setText(b, "a", "de", "Ziel");
     },
     {"a", "b"}},
};

INSTANTIATE_TEST_SUITE_P(MoveText, MoveTextTest, ::testing::ValuesIn(moveTextCases));

class MoveTextErrorTest : public ::testing::TestWithParam<testing::PageErrorCase> {};

TEST_P(MoveTextErrorTest, FailsWithItsMessageAndChangesNothing) {
    testing::expectFailure(GetParam(), paragraphBook);
}

const char *const moveTextUsage = "move-text: use  move-text <page> first|last <n> to <page>";

const testing::PageErrorCase moveTextErrorCases[] = {
    // The shape is checked before the pages are looked up.
    {"move-text 3 first two to 4", moveTextUsage},
    {"move-text 99 first -1 to 2", moveTextUsage},
    {"move-text 1 first 1.5 to 2", moveTextUsage},
    {"move-text 1 first 1 2", moveTextUsage},
    {"move-text 1 first 1 to", moveTextUsage},
    {"move-text 1 first", moveTextUsage},
    {"move-text 99 first 1 to 2", "No page \"99\"."},
    {"move-text 1 first 1 to 99", "No page \"99\"."},
    {"move-text 4 first 1 to 1", "Page 4 has no text."},
};

INSTANTIATE_TEST_SUITE_P(MoveText, MoveTextErrorTest, ::testing::ValuesIn(moveTextErrorCases));

} // namespace
} // namespace plumet
