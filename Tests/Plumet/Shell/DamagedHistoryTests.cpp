// A book whose history git cannot read opens in its window all the same:
// the history's error is told where the versions are listed, and the
// conversation kept for the folder, which the history can no longer vouch
// for, is neither shown nor lost until the history reads again.
#include "Panels/HistoryPanel.hpp"
#include "Shell/BookWindowLoader.hpp"
#include "Shell/PlumetApp.hpp"
#include "Store/BookStore.hpp"
#include "Store/ChatFile.hpp"

#include "Plumet/Support/ShellTesting.hpp"
#include "Plumet/Support/SlowAnswer.hpp"
#include "Plumet/Support/StoreTesting.hpp"
#include "Support/FolderIdentities.hpp"
#include "Support/TemporaryFolder.hpp"

#include <QLabel>
#include <QProcess>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing::loaded;
using testing::StandInDesktop;
using testing::TemporaryFolder;
using testing::waitUntil;

// Runs the real git in the book folder, as the author would; its output.
std::string gitOn(const fs::path &root, const QStringList &arguments) {
    QProcess git;
    git.start("/usr/bin/git",
              QStringList{"-C", QString::fromStdString(root.string()), "-c", "user.name=Author",
                          "-c", "user.email=author@example.org"} +
                  arguments);
    EXPECT_TRUE(git.waitForFinished(60000));
    EXPECT_EQ(git.exitCode(), 0) << git.readAllStandardError().toStdString();
    return git.readAllStandardOutput().trimmed().toStdString();
}

// The file that holds a loose object of the repository.
fs::path objectFile(const fs::path &root, const std::string &id) {
    return root / ".git/objects" / id.substr(0, 2) / id.substr(2);
}

// Damages the book's repository; returns what mends it.
using Spoil = std::function<std::function<void()>(const fs::path &root)>;

// What the window of the book shows: its conversation and whether the
// history panel says the history cannot be read.
struct Shown {
    std::vector<std::string> chat;
    std::optional<std::string> historyError;
    bool errorInPanel = false;
};

Shown openAndLook(PlumetApp &app, const fs::path &book) {
    app.router().open(book);
    QPointer<BookWindowLoader> window = app.bookWindow(book);
    EXPECT_TRUE(waitUntil([&] { return loaded(window); }));
    Shown shown;
    if (!window || !window->store()) {
        ADD_FAILURE() << "the window did not open: "
                      << (window ? window->error().value_or("") : "no window");
        return shown;
    }
    BookStore &store = *window->store();
    for (const ChatItem &item : store.chat())
        shown.chat.push_back(item.text);
    shown.historyError = store.historyError();
    store.setPanel(SidePanel::history);
    QCoreApplication::processEvents();
    if (auto *panel = window->findChild<HistoryPanel *>())
        shown.errorInPanel =
            panel->historyError()->isVisible() &&
            panel->historyError()->text().toStdString() == store.historyError().value_or("");
    store.setLastError(std::nullopt);
    window->close();
    EXPECT_TRUE(waitUntil([&] { return window.isNull(); }));
    return shown;
}

TEST(DamagedHistory, TheWindowOpensAndTellsWhereTheVersionsAreListed) {
    struct Case {
        const char *name;
        Spoil spoil;
        const char *gitSays;
    };
    const Case cases[] = {
        {"the branch names a commit git does not have",
         [](const fs::path &root) -> std::function<void()> {
             const fs::path branch = root / ".git/refs/heads/main";
             const std::string was = testing::readFile(branch);
             testing::writeFile(branch, "1234567890abcdef1234567890abcdef12345678\n");
             return [branch, was] { testing::writeFile(branch, was); };
         },
         "bad object"},
        // The book's own first version is still there: only the versions
        // reached through the merge are not.
        {"a version the author's git merged in is gone",
         [](const fs::path &root) -> std::function<void()> {
             const std::string head = gitOn(root, {"rev-parse", "HEAD"});
             const std::string side =
                 gitOn(root, {"commit-tree", "HEAD^{tree}", "-p", "HEAD", "-m", "Notes"});
             const std::string merge =
                 gitOn(root, {"commit-tree", "HEAD^{tree}", "-p", "HEAD", "-p",
                              QString::fromStdString(side), "-m", "Merge"});
             gitOn(root, {"update-ref", "refs/heads/main", QString::fromStdString(merge)});
             const fs::path object = objectFile(root, side);
             const std::string bytes = testing::readFile(object);
             fs::remove(object);
             return [object, bytes] { testing::writeFile(object, bytes); };
         },
         "Could not read"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Where the file system keeps no birth times, the history witnesses
        // which folder a conversation was kept for.
        testing::SeenFolders seen(FolderIdentity::Sight::withoutBirth);
        TemporaryFolder shelf;
        StandInDesktop desktop;
        const fs::path moon = testing::makeBook(shelf / "Moon.twik", "Moon");
        std::string kept;
        {
            BookSession session(moon);
            Book book = session.book();
            book.title.insert_or_assign("en", "Moon at sea");
            std::optional<Version> made = session.commit(book, "Claude: Call it Moon at sea.");
            ASSERT_TRUE(made);
            std::optional<ChatFile::Owner> owner =
                ChatFile::owner(moon, BookMark::of(session.history()));
            ASSERT_TRUE(owner);
            ASSERT_TRUE(ChatFile::write(
                *owner, {{ChatItem{.who = ChatItem::Who::author, .text = "Call it Moon at sea."},
                          ChatItem{.who = ChatItem::Who::ai, .text = "Done.", .version = made->id}},
                         {}}));
            kept = ChatFile::file(*owner);
        }
        const std::string conversation = testing::readFile(kept);
        std::function<void()> mend = c.spoil(moon);

        PlumetApp app;
        app.showWelcome();
        Shown damaged = openAndLook(app, moon);
        ASSERT_TRUE(damaged.historyError);
        EXPECT_THAT(*damaged.historyError,
                    HasSubstr("Cannot read the versions of the book " + moon.string()));
        EXPECT_THAT(*damaged.historyError, HasSubstr(c.gitSays));
        EXPECT_TRUE(damaged.errorInPanel);
        EXPECT_EQ(damaged.chat, std::vector<std::string>{});
        EXPECT_EQ(testing::readFile(kept), conversation) << "kept as it was";

        mend();
        Shown mended = openAndLook(app, moon);
        EXPECT_EQ(mended.historyError, std::nullopt);
        EXPECT_EQ(mended.chat, (std::vector<std::string>{"Call it Moon at sea.", "Done."}));
    }
}

} // namespace
} // namespace plumet
