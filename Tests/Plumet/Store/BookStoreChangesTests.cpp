// What reaches the views: one `changed` for each operation of the store,
// naming every field it wrote, however many fields it wrote and however the
// operations nest (a run commits pending text first, a commit refreshes);
// and a view following several fields through `onChange` is called once.
#include "Store/BookStore.hpp"

#include "Plumet/Support/StoreTesting.hpp"

#include "History/HistoryFactory.hpp"

#include <QSignalSpy>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using testing::ExampleBook;
using testing::finishBackgroundWork;
using testing::waitUntil;
using Change = BookStore::Change;
using Changes = BookStore::Changes;

class BookStoreChanges : public ::testing::Test {
  protected:
    BookStoreChanges() : store(example.open()), page(store.book().order.at(1)) {
        finishBackgroundWork();
    }
    ~BookStoreChanges() override { finishBackgroundWork(); }

    // Text typed into the page's block, waiting for its pause.
    void type(const std::string &text) { store.draftText(page, "text1", text); }

    ExampleBook example{3};
    BookStore store;
    std::string page;
};

TEST_F(BookStoreChanges, EachOperationIsAnnouncedOnceWithWhatItWrote) {
    const Changes committed =
        Change::book | Change::draft | Change::versions | Change::revision | Change::checking;
    struct Case {
        const char *name;
        std::function<void()> prepare;
        std::function<void()> operation;
        Changes expected;
    };
    const Case cases[] = {
        {"typed text committed", [&] { type("Once"); }, [&] { store.commitText(page, "text1"); },
         committed},
        {"a run", [] {}, [&] { store.setTemplate(page, Template::top); }, committed},
        {"a run while text waits", [&] { type("Twice"); }, [&] { store.addBlock(page); },
         committed},
        {"a whole book", [] {},
         [&] {
             Book book = store.book();
             book.title.insert_or_assign("en", "A Seed");
             store.commit(book, "Title");
         },
         committed},
        {"undo", [] {}, [&] { store.undo(); }, committed},
        {"redo", [] {}, [&] { store.redo(); }, committed},
        {"another page while text waits", [&] { type("Thrice"); },
         [&] { store.setSelection(store.book().order.front()); }, committed | Change::selection},
        {"a setter", [] {}, [&] { store.setPanel(SidePanel::history); }, Changes(Change::panel)},
        {"a draft", [] {}, [&] { store.beginDraft(); }, Changes(Change::draft)},
    };
    for (const Case &c : cases) {
        c.prepare();
        QSignalSpy spy(&store, &BookStore::changed);
        c.operation();
        ASSERT_EQ(spy.count(), 1) << c.name;
        EXPECT_EQ(spy.front().front().value<Changes>(), c.expected) << c.name;
        finishBackgroundWork();
    }
}

// Each field written still has its own signal, inside the one `changed`.
TEST_F(BookStoreChanges, FieldSignalsStillFollowEveryWrite) {
    type("Once");
    QSignalSpy book(&store, &BookStore::bookChanged);
    QSignalSpy versions(&store, &BookStore::versionsChanged);
    QSignalSpy changed(&store, &BookStore::changed);
    store.commitText(page, "text1");
    EXPECT_EQ(book.count(), 1);
    EXPECT_EQ(versions.count(), 1);
    EXPECT_EQ(changed.count(), 1);
}

// The check's result comes back as one change of its own.
TEST_F(BookStoreChanges, TheChecksResultIsOneChange) {
    QSignalSpy spy(&store, &BookStore::changed);
    store.recheck();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.front().front().value<Changes>(), Changes(Change::checking));
    ASSERT_TRUE(waitUntil([&] { return !store.checking(); }));
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.back().front().value<Changes>(), Change::report | Change::checking);
}

// A view that follows the book, the draft, the versions and the revision is
// called once for a commit that writes them all, and not for what it does
// not follow.
TEST_F(BookStoreChanges, AViewFollowingSeveralFieldsIsCalledOncePerCommit) {
    QObject view;
    int follows = 0;
    int panels = 0;
    store.onChange(Change::book | Change::draft | Change::versions | Change::revision |
                       Change::selection,
                   &view, [&] { ++follows; });
    store.onChange(Change::panel, &view, [&] { ++panels; });
    type("Once");
    follows = 0;
    store.commitText(page, "text1");
    EXPECT_EQ(follows, 1);
    store.undo();
    EXPECT_EQ(follows, 2);
    EXPECT_EQ(panels, 0);
}

// A list of versions as it reads: each one's id and message.
std::vector<std::string> described(const std::vector<Version> &versions) {
    std::vector<std::string> lines;
    for (const Version &version : versions)
        lines.push_back(version.id + " " + version.message);
    return lines;
}

// The versions listed after each step of the store are the branch's whole
// history at once, as the folder's history reads then, also when another
// program (twik in a terminal) added versions under the store's own since
// it last read them: nothing is left for later, in either history.
TEST(BookStoreVersions, AfterEveryStepTheListIsTheWholeHistory) {
    struct Step {
        const char *name;
        std::function<void(BookStore &)> take;
    };
    const Step steps[] = {
        {"a script",
         [](BookStore &store) { store.setTemplate(store.book().order.at(1), Template::left); }},
        {"a whole book",
         [](BookStore &store) {
             Book book = store.book();
             book.title.insert_or_assign("en", "A Seed");
             store.commit(book, "Title");
         }},
        {"typed text",
         [](BookStore &store) {
             std::string page = store.book().order.at(1);
             store.draftText(page, "text1", "Once");
             store.commitText(page, "text1");
         }},
        {"an undo", [](BookStore &store) { store.undo(); }},
        {"going back", [](BookStore &store) { store.restore(store.versions().back()); }},
        {"coming back to the window", [](BookStore &store) { store.followFolder(); }},
    };
    for (bool builtIn : {false, true}) {
        for (const Step &step : steps) {
            SCOPED_TRACE(std::string(step.name) + (builtIn ? ", built-in" : ", git"));
            ExampleBook example{3};
            if (builtIn)
                fs::create_directory(example.root() / ".plumet-history");
            BookStore store(example.open());
            ASSERT_TRUE(store.setTemplate(store.book().order.at(0), Template::top));
            finishBackgroundWork();
            {
                BookSession other(example.root());
                other.run("template " + store.book().order.back() + " cloud", std::nullopt,
                          std::string("Elsewhere"));
            }
            step.take(store);
            // Read before the event loop turns: no job of the store's has
            // come back yet.
            std::vector<Version> history =
                HistoryFactory::open(example.root(), true)->log(BookStore::versionLimit);
            EXPECT_EQ(described(store.versions()), described(history));
            EXPECT_EQ(store.versions(), history);
            EXPECT_THAT(testing::messages(store.versions()), Contains("Elsewhere"));
            EXPECT_EQ(store.session().history().kind(), builtIn ? "built-in" : "git");
            finishBackgroundWork();
            EXPECT_EQ(described(store.versions()), described(history));
        }
    }
}

} // namespace
} // namespace plumet
