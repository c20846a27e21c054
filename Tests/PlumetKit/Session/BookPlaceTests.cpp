// Where an open book is: a session knows whether its folder still holds the
// book it opened, and a book is known again in another folder by the first
// version of its history, found without writing anything there.
#include "Session/BookMark.hpp"
#include "Session/BookSession.hpp"

#include "Model/CommandError.hpp"
#include "Storage/BookIO.hpp"

#include "PlumetKit/Session/SessionFixture.hpp"
#include "Support/FolderIdentities.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using testing::everyFile;

class BookPlace : public testing::SessionOnEitherHistory {
  protected:
    // A new book titled `title` at `root`, on the history under test.
    BookSession bookAt(const fs::path &root, const std::string &title) {
        if (GetParam() == "built-in")
            fs::create_directories(root / SnapshotHistory::folderName);
        return BookSession::create(root, title, "en", TrimSize::named("square-8.5"));
    }
    // Leaves the history of the book at `root` such that it cannot be read.
    void spoilHistory(const fs::path &root) {
        if (GetParam() == "git") {
            testing::writeFile(root / ".git/refs/heads/main",
                               "1234567890abcdef1234567890abcdef12345678\n");
            return;
        }
        const fs::path log = root / SnapshotHistory::folderName / "log.json";
        fs::remove(log);
        fs::create_directory(log);
    }
};

INSTANTIATE_TEST_SUITE_P(BackEnds, BookPlace, ::testing::Values("git", "built-in"),
                         testing::historyName);

// A move or a new name takes the book out of the session's folder; so does
// a folder made at its path since, even one holding a book; moved back, it
// is there again.
TEST_P(BookPlace, ASessionKnowsWhetherItsFolderStillHoldsTheBook) {
    BookSession session = makeBook();
    const fs::path root = session.root();
    const fs::path moved = root.parent_path() / (root.filename().string() + "-moved");
    struct Case {
        const char *name;
        std::function<void()> change;
        std::function<void()> undo;
        bool there;
    };
    const Case cases[] = {
        {"as opened", [] {}, [] {}, true},
        {"renamed", [&] { fs::rename(root, moved); }, [&] { fs::rename(moved, root); }, false},
        {"its book file gone", [&] { fs::rename(root / "book.yaml", root / "book.old"); },
         [&] { fs::rename(root / "book.old", root / "book.yaml"); }, false},
        {"another book at its path",
         [&] {
             fs::rename(root, moved);
             BookSession::create(root, "Hare", "en", TrimSize::named("square-8.5"));
         },
         [&] {
             fs::remove_all(root);
             fs::rename(moved, root);
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        EXPECT_EQ(session.isInItsFolder(), c.there);
        c.undo();
        EXPECT_TRUE(session.isInItsFolder()) << "back";
    }
}

// A folder made where the book's stood is another, also when the file
// system gave it the removed folder's number and it holds a book: the
// book's words must never go into it. Where the folder's identity cannot
// tell (no birth times kept, or no look at the folder), the book it holds
// does, and a book that cannot be told (its history cannot be read) is not
// taken for the session's.
TEST_P(BookPlace, AFolderMadeWhereTheBookStoodIsAnother) {
    using Sight = FolderIdentity::Sight;
    struct Case {
        const char *name;
        // Changes what stands at the book's path, given its folder and a
        // place beside it.
        std::function<void(const fs::path &root, const fs::path &beside)> change;
        bool whole, withoutBirth, none; // still the book's, in each sight
    };
    const Case cases[] = {
        {"as opened", [](const fs::path &, const fs::path &) {}, true, true, true},
        {"deleted, another book made in a folder given its number",
         [this](const fs::path &root, const fs::path &) {
             // Another process may take the freed number first on a busy
             // machine: the folder is then another by its number too, and
             // the case still holds.
             const unsigned long long number = testing::inodeOf(root);
             const bool sameNumber = testing::remakeWithItsNumber(root);
             if (!sameNumber)
                 fs::create_directory(root);
             bookAt(root, "Hare");
             if (sameNumber) {
                 ASSERT_EQ(testing::inodeOf(root), number);
             }
         },
         false, false, false},
        {"moved, another book made at its path",
         [this](const fs::path &root, const fs::path &beside) {
             fs::rename(root, beside);
             bookAt(root, "Hare");
         },
         false, false, false},
        {"moved and moved back",
         [](const fs::path &root, const fs::path &beside) {
             fs::rename(root, beside);
             fs::rename(beside, root);
         },
         true, true, true},
        {"its history no longer read",
         [this](const fs::path &root, const fs::path &) { spoilHistory(root); }, true, false,
         false},
    };
    for (Sight sight : {Sight::whole, Sight::withoutBirth, Sight::none}) {
        testing::SeenFolders seen(sight);
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(testing::sightName(sight)) + ", " + c.name);
            testing::TemporaryFolder shelf;
            const fs::path root = shelf / "Fox.twik";
            BookSession session = bookAt(root, "Fox");
            const auto before = BookIO::load(root);
            c.change(root, shelf / "Moved.twik");
            if (::testing::Test::IsSkipped())
                return;
            bool there = sight == Sight::whole          ? c.whole
                         : sight == Sight::withoutBirth ? c.withoutBirth
                                                        : c.none;
            EXPECT_EQ(session.isInItsFolder(), there);
            // The folder held for work in it is the book's by the same rule.
            std::shared_ptr<const FolderHandle> held = session.holdFolder();
            EXPECT_EQ(held != nullptr, there);
            if (held) {
                EXPECT_EQ(BookIO::load(held->path()).title.at("en"), "Fox");
            }
            if (fs::exists(shelf / "Moved.twik")) {
                EXPECT_EQ(BookIO::load(shelf / "Moved.twik"), before) << "the book left alone";
            }
        }
    }
}

// A folder whose history cannot be read may hold the book all the same: its
// mark is not "none", which would pass for another book's, but the history's
// error.
TEST_P(BookPlace, AHistoryThatCannotBeReadTellsSo) {
    BookSession session = makeBook();
    const fs::path root = session.root();
    spoilHistory(root);
    const auto before = everyFile(root);
    try {
        std::optional<BookMark> mark = BookMark::in(root);
        ADD_FAILURE() << "read as " << (mark ? "a mark" : "no mark");
    } catch (const CommandError &error) {
        EXPECT_THAT(error.what(),
                    ::testing::HasSubstr("Cannot read the versions of the book " + root.string()));
    }
    EXPECT_EQ(everyFile(root), before) << "nothing written";
    EXPECT_EQ(BookMark::of(session.history()), std::nullopt);
}

// The same book in any folder, a copy of it too, bears the same mark;
// another book, and a folder without a history, do not, and nothing is
// written into them to find out.
TEST_P(BookPlace, ABookIsKnownByItsFirstVersion) {
    BookSession session = makeBook();
    std::optional<BookMark> mark = BookMark::of(session.history());
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->kind, GetParam());
    session.run("text p02 text <<<\nA fox.\n>>>", "en");

    testing::TemporaryFolder shelf;
    const fs::path copy = shelf / "Copy.twik";
    fs::copy(session.root(), copy, fs::copy_options::recursive);
    EXPECT_EQ(BookMark::in(copy), mark);

    const fs::path other = shelf / "Other.twik";
    BookSession::create(other, "Hare", "en", TrimSize::named("square-8.5"));
    EXPECT_NE(BookMark::in(other), mark);

    const fs::path bare = shelf / "Bare.twik";
    fs::create_directory(bare);
    BookIO::save(session.book(), bare);
    auto before = everyFile(bare);
    EXPECT_EQ(BookMark::in(bare), std::nullopt);
    EXPECT_EQ(everyFile(bare), before) << "no history made";

    EXPECT_EQ(BookMark::in(shelf / "Missing.twik"), std::nullopt);
}

} // namespace
} // namespace plumet
