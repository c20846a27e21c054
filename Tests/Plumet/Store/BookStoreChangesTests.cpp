// What reaches the views: one `changed` for each operation of the store,
// naming every field it wrote, however many fields it wrote and however the
// operations nest (a run commits pending text first, a commit refreshes);
// and a view following several fields through `onChange` is called once.
#include "Store/BookStore.hpp"

#include "Plumet/Support/StoreTesting.hpp"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace plumet {
namespace {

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

// The versions listed after a change are the folder's history as it reads
// then, also when another writer (twik in a terminal) added versions since
// the store last read it: at once its own version on top, and once the
// history is read again, the other writer's too.
TEST_F(BookStoreChanges, VersionsListTheFoldersHistoryAfterAChange) {
    ASSERT_TRUE(store.setTemplate(page, Template::left));
    finishBackgroundWork();
    EXPECT_EQ(store.versions(), store.session().history().log(BookStore::versionLimit));

    {
        BookSession other(example.root());
        other.run("template " + store.book().order.back() + " top", std::nullopt,
                  std::string("Elsewhere"));
    }
    store.addBlock(store.book().order.front());
    ASSERT_FALSE(store.versions().empty());
    EXPECT_EQ(store.versions().front().message, "Page 1: new text block");
    finishBackgroundWork();
    EXPECT_EQ(store.versions(), store.session().history().log(BookStore::versionLimit));
    EXPECT_EQ(store.versions().at(1).message, "Elsewhere");
}

} // namespace
} // namespace plumet
