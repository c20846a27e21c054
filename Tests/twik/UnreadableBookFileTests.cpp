// What the author cannot read (another user's file, mode 600, or folder,
// mode 700) is never taken for gone. A book file is passed over by the
// readers; `twik check` tells of it, and `twik run` refuses to change the
// book, naming it, rather than drop the page from the order and delete its
// file or replace the file unseen. Any other file keeps, in every version,
// what the newest version held, and no undo or redo writes over it.
#include "TwikFixture.hpp"

#include "History/HistoryFactory.hpp"
#include "PlumetKit/History/HistoryFixture.hpp"
#include "PlumetKit/Session/SessionFixture.hpp"

#include <gmock/gmock.h>

namespace twik::testing {
namespace {

using ::testing::HasSubstr;

using UnreadableBookFile = TwikTest;

TEST_F(UnreadableBookFile, CheckTellsOfItAndNoRunChangesTheBook) {
    struct Case {
        const char *name;
        const char *unread;
    };
    const Case cases[] = {
        {"a page file", "pages/p04.yaml"},
        {"the characters file", "characters.yaml"},
        {"the pages folder", "pages"},
    };
    fs::path original = makeBook("insert-page after 2\ninsert-page after 3\n"
                                 "text 4 <<<\nThe fourth page.\n>>>\n");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        launcher_.clear();
        fs::path book = work() / c.name;
        fs::copy(original, book, fs::copy_options::recursive);
        makeUnreadable(book / c.unread);
        if (IsSkipped())
            return;
        std::string name = c.name;

        Outcome checked = twik({"check", name});
        EXPECT_EQ(checked.status, 2) << checked;
        EXPECT_THAT(checked.out, HasSubstr(std::string("error: The book's ") +
                                           (name == "the pages folder" ? "folder " : "file ") +
                                           c.unread + " cannot be read"))
            << checked;

        auto before = plumet::testing::everyFile(book);
        Outcome ran = twik({"run", name, "-"}, "size 20\n");
        EXPECT_NE(ran.status, 0) << ran;
        EXPECT_THAT(ran.err, HasSubstr(" " + std::string(c.unread) + " cannot be read")) << ran;
        EXPECT_EQ(plumet::testing::everyFile(book), before)
            << "the book or its history was changed";
        // Missing only when the run removed it, which is reported above.
        std::error_code gone;
        fs::permissions(book / c.unread, fs::perms::owner_all, fs::perm_options::add, gone);
    }
}

// The author's folder of pictures turns into one this user cannot open
// (another user's, mode 700), or a picture into one this user cannot read
// (mode 600): what it holds is hidden, not gone. A run's versions keep every
// picture the newest version held, on either history; an undo or a redo
// that would remove one there or write one in is refused, naming it, before
// anything is written or recorded.
TEST_F(UnreadableBookFile, WhatThisUserCannotReadIsKeptAndNeverWrittenOver) {
    struct Store {
        const char *name;
        bool builtIn;
    };
    const Store stores[] = {{"git", false}, {"the built-in history", true}};
    struct Case {
        const char *name;
        const char *closed; // what another user's, and closed to this one
        std::vector<std::string> arguments;
        bool undoneFirst; // the newest change undone before it was closed
        bool refused;
    };
    const Case cases[] = {
        {"a one-line run, the pictures' folder closed",
         "images",
         {"run", "book", "-"},
         false,
         false},
        {"an undo that removes a picture from the closed folder",
         "images",
         {"undo", "book"},
         false,
         true},
        {"a redo that writes a picture into the closed folder",
         "images",
         {"redo", "book"},
         true,
         true},
        {"a one-line run, a picture closed", "images/03.jpg", {"run", "book", "-"}, false, false},
        {"an undo that removes the closed picture", "images/03.jpg", {"undo", "book"}, false, true},
    };
    const std::vector<std::string> pictures = {"images/01.jpg", "images/02.jpg", "images/03.jpg"};
    for (const Store &store : stores) {
        // The book with its pictures analysed, made once and copied for
        // each case.
        launcher_.clear();
        const fs::path made = work() / (std::string("made ") + store.name);
        fs::remove_all(work() / "book");
        if (store.builtIn)
            fs::create_directories(work() / "book/.plumet-history");
        makeBook(picturesScript());
        Outcome changed =
            twik({"run", "book", "-"}, "image p01 " + samplePicture("03.jpg").string() + "\n");
        ASSERT_EQ(changed.status, 0) << changed;
        fs::rename(work() / "book", made);
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(store.name) + ", " + c.name);
            launcher_.clear();
            const fs::path book = work() / "book";
            fs::remove_all(book);
            fs::copy(made, book, fs::copy_options::recursive);
            if (c.undoneFirst) {
                ASSERT_EQ(twik({"undo", "book"}).status, 0);
            }
            auto history = plumet::HistoryFactory::open(book, !store.builtIn);
            const std::vector<std::string> messages = plumet::testing::messages(*history);
            const auto files = plumet::testing::everyFile(book, false);

            makeUnreadable(book / c.closed);
            if (IsSkipped())
                return;
            Outcome ran = twik(c.arguments, "size 24\n");
            giveBack();
            history = plumet::HistoryFactory::open(book, !store.builtIn);
            if (c.refused) {
                EXPECT_NE(ran.status, 0) << ran;
                EXPECT_THAT(ran.err, HasSubstr("images/0"));
                EXPECT_THAT(ran.err, HasSubstr("cannot be"));
                EXPECT_EQ(plumet::testing::everyFile(book, false), files) << "a file was written";
                EXPECT_EQ(plumet::testing::messages(*history), messages) << "a version was made";
                continue;
            }
            ASSERT_EQ(ran.status, 0) << ran;
            std::vector<std::string> after = plumet::testing::messages(*history);
            ASSERT_FALSE(after.empty());
            EXPECT_EQ(std::vector<std::string>(after.begin() + 1, after.end()), messages)
                << "a version of changes made outside Talewick was made";
            const auto kept = history->contents(history->log(1).front().id);
            for (const std::string &picture : pictures)
                EXPECT_TRUE(kept.contains(picture)) << picture << " is gone from the version";
            if (!store.builtIn) {
                plumet::testing::AuthorsGit git{book};
                EXPECT_EQ(git({"status", "--porcelain"}), "");
                EXPECT_THAT(git({"fsck", "--no-progress"}, std::nullopt, true),
                            ::testing::Not(HasSubstr("error")));
            }
        }
    }
}

} // namespace
} // namespace twik::testing
