// What git cannot read is never read as nothing: a history git cannot list
// is an error naming the book and giving git's words, never an empty or cut
// list that undo would count from and a cache would keep; and no version
// goes on top of one whose file contents git has lost.
#include "PlumetKit/History/CraftedRepository.hpp"
#include "PlumetKit/History/Git/DamagedRepository.hpp"
#include "PlumetKit/History/HistoryFixture.hpp"

#include "History/VersionFiles.hpp"
#include "Model/CommandError.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing::readFile;
using testing::writeFile;

std::vector<std::string> idsOf(const std::vector<Version> &versions) {
    std::vector<std::string> ids;
    for (const Version &version : versions)
        ids.push_back(version.id);
    return ids;
}

// A book with four versions, made newest first in `made`.
struct BookWithVersions {
    explicit BookWithVersions(fs::path folder) : root(std::move(folder)) {
        testing::writeSmallBook(root);
        for (const char *text : {"one", "two", "three", "four"}) {
            writeFile(root / "pages/p02.yaml", std::string("template: top\nnote: ") + text + "\n");
            EXPECT_TRUE(history.commit(std::string("Page 2: ") + text));
        }
        made = history.log(10);
        EXPECT_EQ(made.size(), 4u);
    }
    testing::AuthorsGit authorsGit() const { return {root}; }

    fs::path root;
    GitHistory history{root, testing::gitProgram};
    std::vector<Version> made;
};

class UnreadableGitHistory : public ::testing::Test {
  protected:
    testing::GitIsolation isolation;
    testing::TemporaryFolder folder;
};

// The message every failed read gives: the book named, git's words kept.
void expectTold(const std::function<void()> &read, const fs::path &root, const char *gitSays) {
    try {
        read();
        ADD_FAILURE() << "read as if whole";
    } catch (const VersionRefused &refused) {
        ADD_FAILURE() << "refused as a version of another kind: " << refused.what();
    } catch (const CommandError &error) {
        EXPECT_THAT(error.message(), HasSubstr("Cannot read "));
        EXPECT_THAT(error.message(), HasSubstr(root.string()));
        EXPECT_THAT(error.message(), HasSubstr("git fsck"));
        EXPECT_THAT(error.message(), HasSubstr(gitSays));
    }
}

TEST_F(UnreadableGitHistory, WhatGitCannotListIsAnErrorAndNeverKept) {
    // Keeps a copy of the file, and returns what puts it back.
    auto keptAside = [](const fs::path &file) -> std::function<void()> {
        fs::path aside = fs::path(file).concat(".kept");
        fs::copy_file(file, aside, fs::copy_options::overwrite_existing);
        return [file, aside] { fs::rename(aside, file); };
    };
    struct Case {
        const char *name;
        // Damages the book's repository and returns what mends it.
        std::function<std::function<void()>(const BookWithVersions &)> spoil;
        // git's own words for it.
        const char *gitSays;
        // A version whose files git cannot list, as of the book.
        std::function<std::string(const BookWithVersions &)> unreadable;
        // Whether the newest version is still known: git reads it, or the
        // record of the version Talewick made last names it.
        bool newestKnown;
        // Whether git still reads the newest version.
        bool newestReads;
    };
    const Case cases[] = {
        {"a branch naming a commit git does not have",
         [&](const BookWithVersions &book) {
             fs::path branch = book.root / ".git/refs/heads/main";
             auto mend = keptAside(branch);
             writeFile(branch, testing::absentCommit() + "\n");
             return mend;
         },
         "bad object", [](const BookWithVersions &) { return testing::absentCommit(); }, false,
         false},
        {"a pack whose index is gone",
         [&](const BookWithVersions &book) {
             testing::packEverything(book.root);
             fs::path index = testing::packFiles(book.root, ".idx").front();
             auto mend = keptAside(index);
             fs::remove(index);
             return mend;
         },
         "bad object", [](const BookWithVersions &book) { return book.made[1].id; }, true, false},
        {"a pack index that no longer finds an old version: a list cut short",
         [&](const BookWithVersions &book) {
             testing::packEverything(book.root);
             auto mend = keptAside(testing::packFiles(book.root, ".idx").front());
             testing::hideInPackIndex(book.root, book.made[2].id);
             return mend;
         },
         "Could not read", [](const BookWithVersions &book) { return book.made[2].id; }, true,
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BookWithVersions book(folder.path() / c.name);
        const fs::path &root = book.root;
        auto mend = c.spoil(book);
        // Read as twik reads it, by a history that knows nothing of the
        // book from before (what it listed itself stays true).
        GitHistory history(root, testing::gitProgram);

        expectTold([&] { history.log(200); }, root, c.gitSays);
        if (c.newestKnown)
            EXPECT_EQ(idsOf(history.log(1)), std::vector<std::string>{book.made[0].id});
        else
            expectTold([&] { history.log(1); }, root, c.gitSays);
        expectTold([&] { history.undo(); }, root, c.gitSays);
        expectTold([&] { history.redo(); }, root, c.gitSays);
        EXPECT_FALSE(history.canUndo());
        const std::string unreadable = c.unreadable(book);
        expectTold([&] { history.contents(unreadable); }, root, "git ls-tree");
        expectTold([&] { history.source(unreadable)->data("book.yaml"); }, root, "git ls-tree");
        // No version goes on top of a newest version git cannot read.
        if (!c.newestReads) {
            writeFile(root / "pages/p01.yaml", "template: top\n");
            expectTold([&] { history.commit("Edit"); }, root, "");
        }

        // Mended, the whole history lists again: nothing of the failed
        // reading was kept as the history.
        mend();
        EXPECT_EQ(idsOf(history.log(200)), idsOf(book.made));
        EXPECT_EQ(idsOf(history.log(1)), std::vector<std::string>{book.made[0].id});
        EXPECT_TRUE(history.canUndo());
    }
}

// git killed half way through its list (or dead of a fault) says nothing of
// why; the list it wrote so far is still no history.
TEST_F(UnreadableGitHistory, AGitThatDiesListingIsAnError) {
    BookWithVersions book(folder.path() / "book");
    fs::path program = folder.path() / "git";
    writeFile(program, "#!/bin/sh\n"
                       "for word in \"$@\"; do\n"
                       "  if [ \"$word\" = log ]; then\n"
                       "    /usr/bin/git \"$@\" | head -n 1\n"
                       "    kill -9 $$\n"
                       "  fi\n"
                       "done\n"
                       "exec /usr/bin/git \"$@\"\n");
    fs::permissions(program, fs::perms::owner_all);
    GitHistory dying(book.root, program.string());
    expectTold([&] { dying.log(200); }, book.root, "git log: ended by signal 9");
    expectTold([&] { dying.undo(); }, book.root, "git log: ended by signal 9");
    EXPECT_EQ(idsOf(book.history.log(200)), idsOf(book.made));
}

// A git that cannot be started cannot read a version either.
TEST_F(UnreadableGitHistory, AGitThatCannotStartReadsNoVersion) {
    BookWithVersions book(folder.path() / "book");
    GitHistory missing(book.root, (folder.path() / "no-git").string());
    expectTold([&] { missing.log(10); }, book.root, "git: ");
    expectTold([&] { missing.source(book.made[0].id)->data("book.yaml"); }, book.root, "git: ");
}

// A subject written in another encoding without saying so is still a
// version of the history, listed with what is not UTF-8 replaced.
TEST_F(UnreadableGitHistory, ASubjectThatIsNoUTF8IsStillListed) {
    BookWithVersions book(folder.path() / "book");
    testing::AuthorsGit git = book.authorsGit();
    // Made as another program would: git's own commit takes such bytes for
    // Latin-1 and writes them as UTF-8.
    std::string commit = "tree " + testing::withoutLineEnd(git({"rev-parse", "HEAD^{tree}"})) +
                         "\nparent " + book.made[0].id +
                         "\nauthor A <a@example.org> 1700000000 +0000\n"
                         "committer A <a@example.org> 1700000000 +0000\n\nCaf\xe9 au lait\n";
    std::string id = testing::withoutLineEnd(
        git({"hash-object", "-t", "commit", "-w", "--literally", "--stdin"}, commit));
    git({"update-ref", "refs/heads/main", id});
    std::vector<Version> listed = book.history.log(10);
    ASSERT_EQ(listed.size(), 5u);
    EXPECT_EQ(listed[0].message, "Caf\xEF\xBF\xBD au lait");
    EXPECT_EQ(idsOf({listed.begin() + 1, listed.end()}), idsOf(book.made));
}

// A version whose file contents git lost: the files the folder holds as
// they were go to git again with the next version, so that the versions on
// top are whole and the author's own git commits on them.
TEST_F(UnreadableGitHistory, AVersionOnLostContentsGivesGitTheFolderBytesAgain) {
    struct Case {
        const char *name;
        const char *path;
    };
    const Case cases[] = {
        {"a book file", "pages/p01.yaml"},
        {"a picture", "images/p01.png"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BookWithVersions book(folder.path() / c.name);
        testing::AuthorsGit git = book.authorsGit();
        std::string lost =
            testing::withoutLineEnd(git({"rev-parse", "HEAD:" + std::string(c.path)}));
        testing::loseObject(book.root, lost);
        ASSERT_THAT(git({"fsck"}, std::nullopt, true), HasSubstr("missing blob " + lost));
        EXPECT_THROW(book.history.source(book.made[0].id)->data(c.path), VersionRefused);

        writeFile(book.root / "pages/p02.yaml", "template: top\nnote: five\n");
        ASSERT_TRUE(book.history.commit("Edit"));
        EXPECT_THAT(git({"fsck"}, std::nullopt, true), ::testing::Not(HasSubstr("missing")));
        EXPECT_EQ(git({"cat-file", "blob", lost}), readFile(book.root / c.path));
        writeFile(book.root / "notes.txt", "by hand\n");
        git({"add", "notes.txt"});
        EXPECT_TRUE(git.succeeds({"commit", "-q", "-m", "By hand"}));
    }
}

// One the folder does not hold (left out of a sparse checkout) cannot be
// given again: no version is made on it, and the author is sent to git fsck.
TEST_F(UnreadableGitHistory, AVersionOnLostContentsTheFolderLacksIsRefused) {
    BookWithVersions book(folder.path() / "book");
    testing::AuthorsGit git = book.authorsGit();
    std::string lost = testing::withoutLineEnd(git({"rev-parse", "HEAD:images/p01.png"}));
    git({"update-index", "--skip-worktree", "images/p01.png"});
    fs::remove(book.root / "images/p01.png");
    testing::loseObject(book.root, lost);
    std::string head = git({"rev-parse", "HEAD"});

    writeFile(book.root / "pages/p02.yaml", "template: top\nnote: five\n");
    try {
        book.history.commit("Edit");
        ADD_FAILURE() << "a version was made on lost contents";
    } catch (const CommandError &error) {
        EXPECT_THAT(error.message(), HasSubstr("images/p01.png"));
        EXPECT_THAT(error.message(), HasSubstr("git fsck"));
    }
    EXPECT_EQ(git({"rev-parse", "HEAD"}), head);
    EXPECT_EQ(readFile(book.root / "pages/p02.yaml"), "template: top\nnote: five\n");
}

} // namespace
} // namespace plumet
