// The store's fields at creation, its user defaults, refresh and the
// background check, the selection rule and the facing pages.
#include "Store/BookStore.hpp"

#include "Desktop/UserSettings.hpp"
#include "Plumet/Support/StoreTesting.hpp"
#include "Support/FolderIdentities.hpp"
#include "Support/TemporaryFolder.hpp"

#include "Analysis/ImageAnalyzer.hpp"
#include "History/Snapshot/SnapshotHistory.hpp"

#include <QSignalSpy>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace plumet {
namespace {

using ::testing::ElementsAre;
using testing::ExampleBook;
using testing::finishBackgroundWork;
using testing::messages;
using testing::waitUntil;

TEST(BookStoreState, FieldsAtCreation) {
    ExampleBook example(3);
    BookStore store(example.open());

    EXPECT_EQ(store.book(), store.session().book());
    EXPECT_EQ(store.book().order.size(), 3u);
    EXPECT_EQ(store.draft(), std::nullopt);
    EXPECT_EQ(store.selection(), store.book().order.front());
    EXPECT_EQ(store.selectedBlock(), std::nullopt);
    EXPECT_EQ(store.lang(), "en");
    EXPECT_TRUE(store.report().issues.empty());
    EXPECT_TRUE(store.report().layouts.empty());
    EXPECT_THAT(messages(store.versions()), ElementsAre("Start of history"));
    EXPECT_TRUE(store.chat().empty());
    EXPECT_EQ(store.busy(), std::nullopt);
    EXPECT_EQ(store.lastError(), std::nullopt);
    EXPECT_EQ(store.provider(), AIProvider::claude);
    EXPECT_EQ(store.viewMode(), ViewMode::spreads);
    EXPECT_EQ(store.revision(), 1);
    EXPECT_EQ(store.panel(), SidePanel::assistant);
    EXPECT_EQ(store.sheet(), std::nullopt);
    EXPECT_EQ(store.picturesReady(), 0);
    EXPECT_TRUE(store.checking());
    EXPECT_EQ(&store.shown(), &store.book());
    ASSERT_TRUE(store.page());
    EXPECT_EQ(store.page()->id, store.book().order.front());

    // The first check covers every edition, not only the shown one.
    ASSERT_TRUE(waitUntil([&] { return !store.checking(); }));
    for (const std::string &id : store.book().order) {
        EXPECT_TRUE(store.report().layout(id, "en")) << id;
        EXPECT_TRUE(store.report().layout(id, "fr")) << id;
    }
}

TEST(BookStoreState, AnEmptyBookSelectsAndOpensNothing) {
    ExampleBook example(0);
    BookStore store(example.open());
    EXPECT_EQ(store.selection(), std::nullopt);
    EXPECT_EQ(store.page(), std::nullopt);
    EXPECT_EQ(store.opening(std::string("p01")), BookStore::Opening{});
    EXPECT_EQ(store.opening(std::nullopt), BookStore::Opening{});
}

// The user defaults the store reads at creation; any other value falls back.
TEST(BookStoreState, UserDefaultsAtCreation) {
    struct Case {
        const char *name;
        std::optional<std::string> provider;
        std::optional<std::string> viewMode;
        std::optional<std::string> panel;
        AIProvider expectedProvider;
        ViewMode expectedViewMode;
        SidePanel expectedPanel;
        bool panelKeyStays;
    };
    const Case cases[] = {
        {"nothing saved",
         {},
         {},
         {},
         AIProvider::claude,
         ViewMode::spreads,
         SidePanel::assistant,
         false},
        {"saved values", "chatgpt", "pages", "check", AIProvider::chatgpt, ViewMode::pages,
         SidePanel::check, false},
        {"other capitals", "ChatGPT", "Pages", "Check", AIProvider::claude, ViewMode::spreads,
         SidePanel::assistant, true},
        {"other words", "gpt", "grid", "inspector", AIProvider::claude, ViewMode::spreads,
         SidePanel::assistant, true},
    };
    for (const Case &c : cases) {
        ExampleBook example(1);
        std::string root = example.root().string();
        auto save = [](const std::string &key, const std::optional<std::string> &value) {
            if (value)
                UserSettings::setString(key, *value);
            else
                UserSettings::remove(key);
        };
        save("plumet.provider", c.provider);
        save("twik.viewMode." + root, c.viewMode);
        save("twik.openPanel." + root, c.panel);

        BookStore store(example.open());
        EXPECT_EQ(store.provider(), c.expectedProvider) << c.name;
        EXPECT_EQ(store.viewMode(), c.expectedViewMode) << c.name;
        EXPECT_EQ(store.panel(), c.expectedPanel) << c.name;
        EXPECT_EQ(UserSettings::string("twik.openPanel." + root).has_value(), c.panelKeyStays)
            << c.name;
        finishBackgroundWork();
    }
}

// The one-shot panel goes to the first store made for the book only.
TEST(BookStoreState, OneShotPanelOpensTheFirstWindowOnly) {
    ExampleBook example(1);
    UserSettings::setString("twik.openPanel." + example.root().string(), "check");
    {
        BookStore first(example.open());
        EXPECT_EQ(first.panel(), SidePanel::check);
        finishBackgroundWork();
    }
    BookStore second(example.open());
    EXPECT_EQ(second.panel(), SidePanel::assistant);
}

TEST(BookStoreState, ProviderAndViewModeAreRememberedForTheNextStore) {
    ExampleBook example(1);
    {
        BookStore store(example.open());
        store.setProvider(AIProvider::chatgpt);
        store.setViewMode(ViewMode::pages);
        finishBackgroundWork();
    }
    EXPECT_EQ(UserSettings::string("plumet.provider"), "chatgpt");
    BookStore again(example.open());
    EXPECT_EQ(again.provider(), AIProvider::chatgpt);
    EXPECT_EQ(again.viewMode(), ViewMode::pages);
}

// Every write announces itself once, also when the value does not change.
TEST(BookStoreState, EverySetterAnnouncesEveryWrite) {
    ExampleBook example(2);
    BookStore store(example.open());
    struct Case {
        const char *name;
        void (BookStore::*signal)();
        std::function<void()> write;
    };
    const Case cases[] = {
        {"selection", &BookStore::selectionChanged, [&] { store.setSelection(store.selection()); }},
        {"selectedBlock", &BookStore::selectedBlockChanged,
         [&] { store.setSelectedBlock(std::string("text1")); }},
        {"lang", &BookStore::langChanged, [&] { store.setLang(store.lang()); }},
        {"chat", &BookStore::chatChanged, [&] { store.setChat(store.chat()); }},
        {"lastError", &BookStore::lastErrorChanged, [&] { store.setLastError(std::nullopt); }},
        {"provider", &BookStore::providerChanged, [&] { store.setProvider(store.provider()); }},
        {"viewMode", &BookStore::viewModeChanged, [&] { store.setViewMode(store.viewMode()); }},
        {"panel", &BookStore::panelChanged, [&] { store.setPanel(store.panel()); }},
        {"sheet", &BookStore::sheetChanged, [&] { store.setSheet(BookSheet::exportBook); }},
    };
    for (const Case &c : cases) {
        QSignalSpy spy(&store, c.signal);
        c.write();
        c.write();
        EXPECT_EQ(spy.count(), 2) << c.name;
    }
    EXPECT_EQ(store.sheet(), BookSheet::exportBook);
    EXPECT_EQ(store.selectedBlock(), "text1");
}

TEST(BookStoreState, RefreshTakesTheSessionsBookAndHistory) {
    ExampleBook example(2);
    BookStore store(example.open());
    QSignalSpy books(&store, &BookStore::bookChanged);
    QSignalSpy revisions(&store, &BookStore::revisionChanged);

    store.session().run("insert-page after 2", std::nullopt, std::string("Added a page"));
    EXPECT_EQ(store.book().order.size(), 2u) << "the store shows what it last took";
    store.refresh();

    EXPECT_EQ(store.book(), store.session().book());
    EXPECT_EQ(store.book().order.size(), 3u);
    EXPECT_THAT(messages(store.versions()), ElementsAre("Added a page", "Start of history"));
    EXPECT_EQ(store.revision(), 2);
    EXPECT_EQ(books.count(), 1);
    EXPECT_EQ(revisions.count(), 1);
    EXPECT_TRUE(store.checking());
}

// Coming back to the window after another program's step was killed in the
// book (twik, while the window was open): the store, following the folder,
// removes the temporary files that step left in the book, its history's
// store and its cache, and keeps one that a writer still holds locked.
TEST(BookStoreState, FollowingTheFolderRemovesWhatAKilledStepLeft) {
    namespace fs = std::filesystem;
    ExampleBook example(2);
    BookStore store(example.open());
    finishBackgroundWork();
    const fs::path root = example.root();
    const fs::path history = store.session().history().kind() == "git" ? ".git" : ".plumet-history";
    const std::vector<fs::path> left = {root / history / ".plumet.tmp-0123abcd",
                                        root / ".cache/analysis/.plumet.tmp-4567cdef",
                                        root / "pages/.plumet.tmp-89abcdef"};
    for (const fs::path &file : left) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "half of a file";
    }
    const fs::path held = root / ".cache/analysis/.plumet.tmp-fedcba98";
    const int writer = ::open(held.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::flock(writer, LOCK_EX), 0);

    store.followFolder();
    for (const fs::path &file : left)
        EXPECT_FALSE(fs::exists(file)) << file;
    EXPECT_TRUE(fs::exists(held));
    ::close(writer);
    finishBackgroundWork();
}

// Only the newest check of the current book reaches the report: the check
// started with the store is superseded by the one after the change, and its
// result, made for a book without the new page, never shows.
TEST(BookStoreState, SupersededCheckNeverReachesTheReport) {
    ExampleBook example(2);
    BookStore store(example.open());
    QSignalSpy reports(&store, &BookStore::reportChanged);
    QSignalSpy checking(&store, &BookStore::checkingChanged);
    store.session().run("insert-page after 2", std::nullopt, std::string("Added a page"));
    store.refresh();
    std::string added = store.book().order.back();

    ASSERT_TRUE(waitUntil([&] { return !store.checking(); }));
    finishBackgroundWork();
    EXPECT_EQ(reports.count(), 1);
    EXPECT_TRUE(store.report().layout(added, "en"));
    // true at creation, true again for the second check, false once taken
    EXPECT_EQ(checking.count(), 2);
    EXPECT_FALSE(store.checking());
}

// Each distinct picture file counts once, whichever pages and editions use it.
TEST(BookStoreState, PreAnalysisCountsEachPictureOnce) {
    ExampleBook example(3);
    {
        BookSession session = example.open();
        Book book = session.book();
        const std::string first = *book.pages.get(book.order[0])->image;
        Page &second = *book.pages.get(book.order[1]);
        second.images["fr"] = first; // the French edition shows the first picture
        session.commit(book, "French picture");
    }
    BookStore store(example.open());
    QSignalSpy ready(&store, &BookStore::picturesReadyChanged);
    finishBackgroundWork();
    EXPECT_EQ(store.picturesReady(), 3);
    EXPECT_EQ(ready.count(), 3);

    ExampleBook plain(2);
    {
        BookSession session = plain.open();
        Book book = session.book();
        for (auto &[id, page] : book.pages)
            page.image.reset();
        session.commit(book, "No pictures");
    }
    BookStore withoutPictures(plain.open());
    finishBackgroundWork();
    EXPECT_EQ(withoutPictures.picturesReady(), 0);
}

// A cache folder that leads out of the book through a link receives no
// analysis: the pictures are analysed all the same and kept in memory.
TEST(BookStoreState, PreAnalysisWritesNothingThroughACacheLinkedOutOfTheBook) {
    namespace fs = std::filesystem;
    ExampleBook example(1);
    Book book = example.open().book();
    // Bytes after the picture's end make it one this process has not analysed
    // before, so its analysis is computed and would be stored.
    fs::path picture = example.root() / *book.pages.get(book.order[0])->image;
    std::ofstream(picture, std::ios::binary | std::ios::app) << "a copy of its own";
    testing::TemporaryFolder outside;
    fs::remove_all(example.root() / ".cache");
    fs::create_directory_symlink(outside.path(), example.root() / ".cache");

    BookStore store(example.open());
    finishBackgroundWork();
    EXPECT_EQ(store.picturesReady(), 1);
    EXPECT_TRUE(fs::is_empty(outside.path()));
}

// The book's folder deleted or moved away while its pictures are analysed,
// and another book made at its path (given the removed folder's number
// where the file system can): nothing of the analysis is written into that
// book, every picture is still counted, and the book moved away has the
// analyses of all its pictures in its own folder.
TEST(BookStoreState, PreAnalysisWritesOnlyIntoTheBooksOwnFolder) {
    namespace fs = std::filesystem;
    enum class Change { deleted, moved };
    struct Case {
        const char *name;
        Change change;
        bool builtIn;
    };
    const Case cases[] = {
        {"deleted, git", Change::deleted, false},
        {"deleted, built-in", Change::deleted, true},
        {"moved, git", Change::moved, false},
        {"moved, built-in", Change::moved, true},
    };
    int pictureCount = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testing::TemporaryFolder shelf;
        ExampleBook example(3);
        if (c.builtIn)
            fs::create_directory(example.root() / SnapshotHistory::folderName);
        // Bytes after each picture's end make it one this process has not
        // analysed before: its analysis is computed now, and kept.
        std::vector<std::string> keys;
        const Book book = BookIO::load(example.root());
        for (const std::string &id : book.order) {
            const fs::path picture = example.root() / *book.pages.get(id)->image;
            std::ofstream(picture, std::ios::binary | std::ios::app)
                << "picture " << ++pictureCount;
            const std::string bytes = testing::readFile(picture);
            keys.push_back(ImageAnalyzer::cacheKey(
                {reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size()}));
        }
        BookStore store(example.open());
        const fs::path old = store.session().root();
        const fs::path moved = shelf / "Moved.twik";
        ASSERT_TRUE(waitUntil([&] { return store.picturesReady() >= 1; }));

        if (c.change == Change::moved)
            fs::rename(old, moved);
        else if (!testing::remakeWithItsNumber(old))
            fs::create_directory(old);
        if (c.builtIn)
            fs::create_directories(old / SnapshotHistory::folderName);
        BookSession::create(old, "Hare", "en", TrimSize::all().front());
        ASSERT_TRUE(waitUntil(
            [&] { return store.picturesReady() == int(keys.size()) && !store.checking(); }));

        EXPECT_FALSE(fs::exists(old / ".cache")) << "nothing written into the other book";
        EXPECT_EQ(BookIO::load(old).title.at("en"), "Hare");
        if (c.change == Change::moved) {
            for (const std::string &key : keys)
                EXPECT_TRUE(fs::exists(moved / ".cache" / "analysis" / (key + ".plist"))) << key;
        }
    }
}

TEST(BookStoreState, FixSelection) {
    ExampleBook example(3);
    BookStore store(example.open());
    const std::vector<std::string> order = store.book().order;

    store.setSelection(order[2]);
    store.fixSelection();
    EXPECT_EQ(store.selection(), order[2]) << "a page of the book stays selected";

    for (const std::optional<std::string> &selection :
         {std::optional<std::string>("p99"), std::optional<std::string>()}) {
        store.setSelection(selection);
        store.fixSelection();
        EXPECT_EQ(store.selection(), order[0]);
    }
}

TEST(BookStoreState, OpeningsAreTheBooksSpreads) {
    ExampleBook three(3);
    BookStore store(three.open());
    const std::vector<std::string> ids = store.book().order;
    auto idsOf = [](const BookStore::Opening &opening) {
        return std::pair(opening.left ? opening.left->id : "-",
                         opening.right ? opening.right->id : "-");
    };
    struct Case {
        std::optional<std::string> page;
        std::pair<std::string, std::string> expected;
    };
    const Case cases[] = {
        {ids[0], {"-", ids[0]}},    {ids[1], {ids[1], ids[2]}}, {ids[2], {ids[1], ids[2]}},
        {std::nullopt, {"-", "-"}}, {"p99", {"-", "-"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(idsOf(store.opening(c.page)), c.expected) << c.page.value_or("none");

    ExampleBook two(2);
    BookStore short_(two.open());
    EXPECT_EQ(idsOf(short_.opening(short_.book().order[1])),
              std::pair(short_.book().order[1], std::string("-")));
}

// An id of the reading order without a page pushes the later pages' numbers
// past the pages there are: they open nothing instead of reading past the end.
TEST(BookStoreState, OpeningPastTheLastPageIsNone) {
    ExampleBook example(2);
    BookSession session = example.open();
    Book book = session.book();
    book.order.insert(book.order.begin(), "ghost");
    session.commit(book, "A page id without a page");
    BookStore store(std::move(session));
    ASSERT_EQ(store.book().order.size(), 3u);

    std::string last = store.book().order[2]; // number 3 of 2 pages
    EXPECT_EQ(store.opening(last), BookStore::Opening{});
    EXPECT_EQ(store.opening(std::string("ghost")).right->id, store.book().order[1]);
}

} // namespace
} // namespace plumet
