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

// Every command that meets a book folder or a picture this user cannot read
// tells it as that, naming it from the book and why, never as missing or
// absent: no "No page", no page left out of an export, no picture "is
// missing". A command that works on the whole book refuses before it does;
// one that only draws a picture white says why, as the check does.
TEST_F(UnreadableBookFile, EveryCommandThatMeetsItTellsItAsUnreadable) {
    struct Command {
        std::vector<std::string> arguments; // after the command word: the book, then the rest
        int status;
        std::string said; // on standard output for a check or a prompt, else on standard error
    };
    struct Case {
        const char *closed; // what another user's, and closed to this one
        std::vector<Command> commands;
    };
    const std::string pagesRead =
        "The book's folder pages cannot be read (Permission denied), so the book cannot be read "
        "whole. Let this user read it (or move it out of the book folder) and try again.";
    const std::string pagesChanged =
        "The book was not changed: its folder pages cannot be read (Permission denied), so a save "
        "would lose what it holds. Let this user read it (or move it out of the book folder) and "
        "try again.";
    const std::string imagesFolder = "images/01.jpg cannot be used: its folder images cannot be "
                                     "looked into (Permission denied)";
    const std::string pictureFile =
        "images/02.jpg cannot be used: it cannot be read (Permission denied)";
    const Case cases[] = {
        {"pages",
         {
             {{"check", "book"},
              2,
              "error: The book's folder pages cannot be read (Permission denied), so what it "
              "holds is left out of the book"},
             {{"run", "book", "-"}, 1, "error: " + pagesChanged + "\n"},
             {{"fit", "book"}, 1, "error: " + pagesChanged + "\n"},
             {{"ai-apply", "book", "reply.txt"}, 1, "error: " + pagesChanged + "\n"},
             {{"export", "book", "home", "--out", "book.pdf"}, 1, "error: " + pagesRead + "\n"},
             {{"render", "book", "3"}, 1, "error: " + pagesRead + "\n"},
             {{"sheet", "book"}, 1, "error: " + pagesRead + "\n"},
             {{"layout", "book", "3"}, 1, "error: " + pagesRead + "\n"},
             {{"prompt", "book", "3"}, 1, "error: " + pagesRead + "\n"},
             {{"ai-prompt", "book", "Shorter."}, 1, "error: " + pagesRead + "\n"},
             {{"diff", "book", ""}, 1, "error: " + pagesRead + "\n"},
         }},
        {"images",
         {
             {{"check", "book"}, 2, "error: page 1 (p01): The picture file " + imagesFolder + "."},
             {{"export", "book", "home", "--out", "book.pdf"},
              0,
              "warning: page 1: the picture file " + imagesFolder +
                  "; the page is printed without it.\n"},
             {{"export", "book", "amazon-cover", "--out", "cover.pdf"},
              0,
              "warning: the front cover's picture file " + imagesFolder +
                  "; the cover is printed without it.\n"},
             {{"render", "book", "1"},
              0,
              "warning: page 1: the picture file " + imagesFolder +
                  "; the page is printed without it.\n"},
             {{"sheet", "book"}, 0, "warning: page 1: the picture file " + imagesFolder},
             {{"layout", "book", "1"}, 0, "warning: page 1: the picture file " + imagesFolder},
             {{"ai-prompt", "book", "Shorter."}, 0, "The picture file " + imagesFolder},
         }},
        {"images/02.jpg",
         {
             {{"check", "book"}, 2, "error: page 2 (p02): The picture file " + pictureFile + "."},
             {{"export", "book", "home", "--out", "book.pdf"},
              0,
              "warning: page 2: the picture file " + pictureFile +
                  "; the page is printed without it.\n"},
         }},
    };
    fs::path original =
        makeBook(picturesScript() + "insert-page after 2\ntext 3 <<<\nThird.\n>>>\n");
    plumet::testing::writeFile(work() / "reply.txt", "Yes.\n```\ntext 3 en <<<\nNew.\n>>>\n```\n");
    fs::rename(original, work() / "made");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.closed);
        launcher_.clear();
        fs::path book = work() / "book";
        fs::remove_all(book);
        fs::copy(work() / "made", book, fs::copy_options::recursive);
        makeUnreadable(book / c.closed);
        if (IsSkipped())
            return;
        // What the book and its history hold; the analyses' cache may grow.
        auto bookAndHistory = [&] {
            auto files = plumet::testing::everyFile(book);
            std::erase_if(files, [](const auto &file) { return file.first.starts_with(".cache"); });
            return files;
        };
        const auto before = bookAndHistory();
        for (const Command &command : c.commands) {
            SCOPED_TRACE(::testing::PrintToString(command.arguments));
            Outcome ran = twik(command.arguments, "text 3 en <<<\nNew.\n>>>\n");
            EXPECT_EQ(ran.status, command.status) << ran;
            bool onOutput = command.arguments.front() == "check" ||
                            (command.arguments.front() == "ai-prompt" && command.status == 0);
            EXPECT_THAT(onOutput ? ran.out : ran.err, HasSubstr(command.said)) << ran;
            for (const char *misread : {"No page", "is missing", "Nothing changed"})
                EXPECT_THAT(ran.out + ran.err, ::testing::Not(HasSubstr(misread))) << ran;
        }
        EXPECT_EQ(bookAndHistory(), before) << "the book or its history changed";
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
