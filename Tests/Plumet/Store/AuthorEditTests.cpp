// The author's actions on the store: the commands and the version message
// each one makes (a table over a book whose page ids are not their places),
// and each store member running exactly its action as one version.
#include "Store/AuthorEdit.hpp"
#include "Store/BookStore.hpp"

#include "Plumet/Support/StoreTesting.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace plumet {
namespace {

using ::testing::ElementsAre;
using testing::ExampleBook;
using testing::finishBackgroundWork;

// Pages p01, p05, p03 in this order: a page's number is its place, never the
// number in its id; "p99" is not in the book.
Book numberedBook() {
    // The book has two languages, so fixAll has a main edition ("en") and another ("fr"); the
    // table expects only "fr" to get a "fit-sizes" command before "autofix".
    Book book;
    book.languages = {"en", "fr"};
    // Ids go in as p01, p05, p03, so an id's digits never match its place: p05 is page 2 and p03
    // is page 3.
    for (const char *id : {"p01", "p05", "p03"}) {
        book.order.push_back(id);
        // Each page holds only its id, with no blocks or picture, because the builders under test
        // only read ids and places from the book.
        book.pages.insert_or_assign(id, Page{.id = id});
    }
    return book;
}

// An AuthorEdit reduced to what the table compares: the commands' source lines in order, a body if
// any command has one, and the version message.
struct Made {
    std::vector<std::string> sources;
    std::optional<std::string> body;
    std::string message;

    // The defaulted comparison checks all three fields, so the sources must match in number and
    // order as well as in text.
    bool operator==(const Made &) const = default;
};

// googletest finds this overload by argument lookup and uses it to print a Made when an
// expectation fails, instead of dumping raw bytes.
void PrintTo(const Made &made, std::ostream *out) {
    *out << "{";
    for (const std::string &source : made.sources)
        *out << "\"" << source << "\" ";
    *out << "body " << made.body.value_or("<none>") << ", \"" << made.message << "\"}";
}

// Builds the source list from every command in turn and copies the message as it is.
Made madeOf(const AuthorEdit &edit) {
    Made made{.message = edit.message};
    for (const ParsedCommand &command : edit.commands) {
        made.sources.push_back(command.source);
        // A later command with a body replaces an earlier one's body. Each row of the table has at
        // most one command with a body.
        if (command.body)
            made.body = command.body;
    }
    return made;
}

// Only the builders run here, with no store: each row pairs one call with the command lines and
// message it must produce. Page numbers in messages come from places in the order, so p05 is "2".
// An id missing from the order, such as p99, is "page 0" but still gets its command. Move-up of
// p05 (place 2) targets place 1, and move-down targets 3. The first page moved up stays at 1. A
// text place is written with four decimals, so 0.123456 becomes 0.1235. The spread offer for p05
// names pages 2–3.
TEST(AuthorEdits, EachActionMakesItsCommandsAndMessage) {
    const Book book = numberedBook();
    struct Case {
        const char *name;
        AuthorEdit edit;
        Made expected;
    };
    const Case cases[] = {
        {"insert after",
         AuthorEdits::insertPageAfter(book, "p05"),
         {{"insert-page after p05"}, {}, "New page after 2"}},
        {"insert with a template",
         AuthorEdits::insertPageAfter(book, "p03", Template::top),
         {{"insert-page after p03 template top"}, {}, "New page after 3"}},
        {"split", AuthorEdits::splitPage(book, "p03"), {{"split p03"}, {}, "Split page 3"}},
        {"delete",
         AuthorEdits::deletePage(book, "p05"),
         {{"delete-page p05"}, {}, "Deleted page 2"}},
        {"delete a page not in the order",
         AuthorEdits::deletePage(book, "p99"),
         {{"delete-page p99"}, {}, "Deleted page 0"}},
        {"move to a place",
         AuthorEdits::movePage(book, "p03", 1),
         {{"move-page p03 to 1"}, {}, "Moved page 3 to 1"}},
        {"move up",
         AuthorEdits::movePageUp(book, "p05"),
         {{"move-page p05 to 1"}, {}, "Moved page 2 up"}},
        {"move the first page up stays first",
         AuthorEdits::movePageUp(book, "p01"),
         {{"move-page p01 to 1"}, {}, "Moved page 1 up"}},
        {"move up a page not in the order",
         AuthorEdits::movePageUp(book, "p99"),
         {{"move-page p99 to 1"}, {}, "Moved page 0 up"}},
        {"move down",
         AuthorEdits::movePageDown(book, "p05"),
         {{"move-page p05 to 3"}, {}, "Moved page 2 down"}},
        {"template",
         AuthorEdits::setTemplate(book, "p03", Template::cloud),
         {{"template p03 cloud"}, {}, "Page 3: text in a cloud"}},
        {"add a block",
         AuthorEdits::addBlock(book, "p05"),
         {{"add-block p05"}, {}, "Page 2: new text block"}},
        {"fit",
         AuthorEdits::setFit(book, "p05", "text1", Fit::bubble),
         {{"fit p05 text1 bubble"}, {}, "Page 2: text bubble"}},
        {"light area",
         AuthorEdits::placeOnLightArea(book, "p01", "text1"),
         {{"zone p01 text1 auto"}, {}, "Page 1: text place = the picture's light area"}},
        {"picture description with lines",
         AuthorEdits::describePicture(book, "p03", "A fox.\n>>>"),
         {{"picture p03"}, "A fox.\n>>>", "Page 3: picture description"}},
        {"spread on",
         AuthorEdits::setSpread("p05", true),
         {{"spread p05 on"}, {}, "Two-page picture"}},
        {"spread off",
         AuthorEdits::setSpread("p05", false),
         {{"spread p05 off"}, {}, "No longer a two-page picture"}},
        {"offer taken",
         AuthorEdits::answerSpreadOffer(book, "p05", true),
         {{"spread p05 on"}, {}, "Pages 2\u20133: two-page picture"}},
        {"offer declined",
         AuthorEdits::answerSpreadOffer(book, "p05", false),
         {{"spread p05 off"}, {}, "Pages 2\u20133: kept separate"}},
        {"kept separate",
         AuthorEdits::keepSeparate("p03"),
         {{"spread p03 off"}, {}, "Kept as separate pages"}},
        {"fix all, main edition",
         AuthorEdits::fixAll(book, "en"),
         {{"autofix en"}, {}, "Fixed the layout (English)"}},
        {"fix all, another edition",
         AuthorEdits::fixAll(book, "fr"),
         {{"fit-sizes fr", "autofix fr"}, {}, "Fixed the layout (French)"}},
        {"text place, four decimals",
         AuthorEdits::moveTextPlace(book, "p05", "text1", NRect{0.123456, 0.5, 0.25, 0.1}),
         {{"zone p05 text1 0.1235 0.5000 0.2500 0.1000"}, {}, "Page 2: moved the text place"}},
        {"typed text",
         AuthorEdits::editText(book, "p03", "text1", "fr", "Il \u00e9tait"),
         {{"text p03 text1"}, "Il \u00e9tait", "Page 3: edited the French text"}},
        {"picture for every edition",
         AuthorEdits::putPicture(book, "p01", "/tmp/a b.jpg", std::nullopt),
         {{"image p01 /tmp/a b.jpg"}, {}, "Page 1: new picture"}},
        {"picture for one edition",
         AuthorEdits::putPicture(book, "p01", "/tmp/a.jpg", "fr"),
         {{"image p01 /tmp/a.jpg fr"}, {}, "Page 1: new picture (fr)"}},
    };
    // EXPECT rather than ASSERT, so every row is checked in one run; the row's name shows which
    // one failed.
    for (const Case &c : cases)
        EXPECT_EQ(madeOf(c.edit), c.expected) << c.name;

    // Values stay whole arguments: a path with a space is one argument.
    EXPECT_THAT(
        AuthorEdits::putPicture(book, "p01", "/tmp/a b.jpg", std::nullopt).commands.front().args,
        ElementsAre("p01", "/tmp/a b.jpg"));
}

// Each member runs its own action on the real book: one version with the
// action's message, and the book changed as the command says.
TEST(AuthorEdits, EachStoreMemberRunsItsActionAsOneVersion) {
    // act calls the store member, edit builds the AuthorEdit expected for the same call, and done
    // checks the saved book. All three get the page ids in the example's order.
    struct Case {
        const char *name;
        std::function<bool(BookStore &, const std::vector<std::string> &)> act;
        std::function<AuthorEdit(const Book &, const std::vector<std::string> &)> edit;
        std::function<bool(const Book &, const std::vector<std::string> &)> done;
    };
    // Dereferences without a check, so it must only be given ids that are in the example book.
    auto pageOf = [](const Book &book, const std::string &id) { return *book.pages.get(id); };
    const Case cases[] = {
        {"insertPageAfter",
         [](BookStore &s, auto &p) { return s.insertPageAfter(p[0], Template::top); },
         [](const Book &b, auto &p) {
             // The same template is passed as in act, so the expected message matches the call the
             // store makes.
             return AuthorEdits::insertPageAfter(b, p[0], Template::top);
         },
         [](const Book &b, auto &) { return b.order.size() == 4; }},
        {"splitPage", [](BookStore &s, auto &p) { return s.splitPage(p[1]); },
         [](const Book &b, auto &p) { return AuthorEdits::splitPage(b, p[1]); },
         [](const Book &b, auto &) { return b.order.size() == 4; }},
        {"deletePage", [](BookStore &s, auto &p) { return s.deletePage(p[1]); },
         [](const Book &b, auto &p) { return AuthorEdits::deletePage(b, p[1]); },
         [](const Book &b, auto &p) { return b.order.size() == 2 && !b.pages.get(p[1]); }},
        {"movePage", [](BookStore &s, auto &p) { return s.movePage(p[2], 1); },
         [](const Book &b, auto &p) { return AuthorEdits::movePage(b, p[2], 1); },
         [](const Book &b, auto &p) { return b.order.front() == p[2]; }},
        {"movePageUp", [](BookStore &s, auto &p) { return s.movePageUp(p[1]); },
         [](const Book &b, auto &p) { return AuthorEdits::movePageUp(b, p[1]); },
         [](const Book &b, auto &p) { return b.order.front() == p[1]; }},
        {"movePageDown", [](BookStore &s, auto &p) { return s.movePageDown(p[0]); },
         [](const Book &b, auto &p) { return AuthorEdits::movePageDown(b, p[0]); },
         [](const Book &b, auto &p) { return b.order.at(1) == p[0]; }},
        {"setTemplate", [](BookStore &s, auto &p) { return s.setTemplate(p[1], Template::left); },
         [](const Book &b, auto &p) { return AuthorEdits::setTemplate(b, p[1], Template::left); },
         [&](const Book &b, auto &p) { return pageOf(b, p[1]).pageTemplate == Template::left; }},
        {"addBlock", [](BookStore &s, auto &p) { return s.addBlock(p[2]); },
         [](const Book &b, auto &p) { return AuthorEdits::addBlock(b, p[2]); },
         [&](const Book &b, auto &p) { return pageOf(b, p[2]).blocks.size() == 2; }},
        {"setFit", [](BookStore &s, auto &p) { return s.setFit(p[1], "text1", Fit::box); },
         [](const Book &b, auto &p) { return AuthorEdits::setFit(b, p[1], "text1", Fit::box); },
         [&](const Book &b, auto &p) { return pageOf(b, p[1]).block("text1")->fit == Fit::box; }},
        {"describePicture",
         [](BookStore &s, auto &p) { return s.describePicture(p[0], "A seed."); },
         [](const Book &b, auto &p) { return AuthorEdits::describePicture(b, p[0], "A seed."); },
         [&](const Book &b, auto &p) { return pageOf(b, p[0]).picture == "A seed."; }},
        {"setSpread", [](BookStore &s, auto &p) { return s.setSpread(p[1], true); },
         [](const Book &, auto &p) { return AuthorEdits::setSpread(p[1], true); },
         [&](const Book &b, auto &p) { return pageOf(b, p[1]).spread.has_value(); }},
        {"answerSpreadOffer", [](BookStore &s, auto &p) { return s.answerSpreadOffer(p[1], true); },
         [](const Book &b, auto &p) { return AuthorEdits::answerSpreadOffer(b, p[1], true); },
         [&](const Book &b, auto &p) { return pageOf(b, p[1]).spread.has_value(); }},
    };
    // Each row gets a fresh three-page example, so an earlier row's insert or delete never shifts
    // the pages or counts a later row expects.
    for (const Case &c : cases) {
        ExampleBook example(3);
        BookStore store(example.open());
        // The order is copied before acting, because acting changes the book this order comes
        // from.
        const std::vector<std::string> pages = store.book().order;
        // The expected edit is built from the book as shown before the member runs, so its page
        // numbers are the ones the member sees. For example, p[1] is page 2.
        AuthorEdit expected = c.edit(store.shown(), pages);
        // The count taken before acting lets the check below prove that exactly one version was
        // added, not zero or two.
        std::size_t versions = store.versions().size();
        // On a false return, the store's last error is printed to say why.
        EXPECT_TRUE(c.act(store, pages)) << c.name << ": " << store.lastError().value_or("");
        EXPECT_EQ(store.versions().size(), versions + 1) << c.name;
        // The version just made is read from the front, so the newest version comes first.
        EXPECT_EQ(store.versions().front().message, expected.message) << c.name;
        EXPECT_TRUE(c.done(store.book(), pages)) << c.name;
        // Waits for any background work the action started, before this row's store and example go
        // out of scope.
        finishBackgroundWork();
    }
}

// A fix of the check runs as its own version in the issue's edition; one
// holding a line break runs nothing and says why.
TEST(AuthorEdits, FixesRunInTheIssuesEditionAndNeverAcrossLines) {
    // Uses the example's second page, so a fix that wrongly ran its delete would show as a missing
    // page.
    ExampleBook example(3);
    BookStore store(example.open());
    std::string page = store.book().order.at(1);
    std::size_t versions = store.versions().size();

    // Two commands joined by a line break are refused as a whole. Neither the split nor the delete
    // runs, no version is made, and the error names the line break.
    EXPECT_FALSE(store.applyFix("split " + page + "\ndelete-page " + page, "en"));
    EXPECT_EQ(store.versions().size(), versions);
    EXPECT_TRUE(store.book().pages.get(page));
    ASSERT_TRUE(store.lastError());
    EXPECT_THAT(*store.lastError(), ::testing::HasSubstr("line break"));

    // A single-line fix in the "fr" edition runs, and its version message is the fix text itself.
    ASSERT_TRUE(store.applyFix("fit " + page + " text1 bubble", "fr"));
    EXPECT_EQ(store.versions().front().message, "fit " + page + " text1 bubble");
    EXPECT_EQ(store.book().pages.get(page)->block("text1")->fit, Fit::bubble);
    finishBackgroundWork();
}

} // namespace
} // namespace plumet
