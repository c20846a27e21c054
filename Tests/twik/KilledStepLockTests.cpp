// A step killed while it holds git's index lock, and what the author's git
// does before the next step: the next step takes the lock back only when it
// is the killed step's own (never git's lock, whichever file it is), and
// git's index follows the version the killed step made, whether the lock was
// left, deleted by hand or taken by git since, keeping what the author
// staged: the author's next commit never reverts a version of Talewick's.
#include "KilledTwik.hpp"
#include "TwikFixture.hpp"

#include "PlumetKit/History/HistoryFixture.hpp"
#include "PlumetKit/Session/SessionFixture.hpp"

#include <gmock/gmock.h>

#include <functional>
#include <set>

#include <sys/stat.h>

namespace twik::testing {
namespace {

using plumet::testing::readFile;
using plumet::testing::writeFile;
using ::testing::HasSubstr;

class KilledStepLock : public TwikTest {
  protected:
    static fs::path lockOf(const fs::path &book) { return book / ".git/index.lock"; }

    static std::string subject(const fs::path &book) {
        return plumet::testing::AuthorsGit{book}({"log", "-1", "--format=%s"});
    }

    // The first point at which a kill of twik `arguments` (the book named
    // "BOOK") on a copy of `book` leaves the copy as `left` tells; -1 when
    // twik runs to its end first.
    int killPoint(const fs::path &book, std::vector<std::string> arguments,
                  const std::optional<std::string> &input,
                  const std::function<bool(const fs::path &)> &left) {
        for (int step = 1; step < 200; ++step) {
            const std::string name = "probe-" + std::to_string(step);
            fs::path probe = copyOf(book, name);
            Outcome killed = twik(named(arguments, name), input,
                                  {{"PLUMET_CRASH_AT_STEP", std::to_string(step)}});
            waitForGitToEnd(probe);
            const bool found = left(probe);
            fs::remove_all(probe);
            if (killed.status == 0)
                return -1;
            if (found)
                return step;
        }
        return -1;
    }

    // Kills twik `arguments` on `book` itself at `step`.
    void kill(const fs::path &book, const std::vector<std::string> &arguments,
              const std::optional<std::string> &input, int step) {
        Outcome killed = twik(named(arguments, book.filename().string()), input,
                              {{"PLUMET_CRASH_AT_STEP", std::to_string(step)}});
        ASSERT_EQ(killed.status, -1) << killed;
        waitForGitToEnd(book);
    }

    // A run of `script` with the message `message`, killed once the branch
    // holds its version and before git's index is written: the new index
    // waits in git's lock file.
    void killAfterItsVersion(const fs::path &book, const std::string &script,
                             const std::string &message) {
        const std::vector<std::string> arguments{"run", "BOOK", "-", "-m", message};
        int step = killPoint(book, arguments, script, [&](const fs::path &probe) {
            return subject(probe) == message + "\n" && fs::exists(lockOf(probe));
        });
        ASSERT_GT(step, 0) << "no kill left the version made and its index unwritten";
        kill(book, arguments, script, step);
    }

    static std::vector<std::string> named(std::vector<std::string> arguments,
                                          const std::string &name) {
        std::replace(arguments.begin(), arguments.end(), std::string("BOOK"), name);
        return arguments;
    }

    plumet::testing::GitIsolation isolation_;
};

const std::string pageTwo = "text p02 <<<\nThe seed grew.\n>>>\n";

// The author deletes the lock a killed step left, as git's message says,
// and git's next lock is made, on the very file number the deleted one had
// when the file system hands it out again: the next step waits, names it and
// leaves it, the index and the branch as they are. Once git is done, the
// next step finds a whole book.
TEST_F(KilledStepLock, GitsLockIsNeverTakenForTheOneAKilledStepLeft) {
    fs::path original = makeBook(picturesScript());
    ASSERT_EQ(twik({"run", "book", "-"}, "size 26\n").status, 0);
    struct Case {
        const char *name;
        std::vector<std::string> arguments;
        std::optional<std::string> input;
        // The kill leaves git's lock in place, the version made or not.
        std::function<bool(const fs::path &)> left;
    };
    const Case cases[] = {
        {"a run killed once its version was made",
         {"run", "BOOK", "-", "-m", "Page two"},
         pageTwo,
         [](const fs::path &book) {
             return subject(book) == "Page two\n" && fs::exists(lockOf(book));
         }},
        {"an undo killed as it writes the book's files",
         {"undo", "BOOK"},
         std::nullopt,
         [](const fs::path &book) {
             return fs::exists(lockOf(book)) && fs::exists(book / ".git/plumet-writing/change");
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int step = killPoint(original, c.arguments, c.input, c.left);
        ASSERT_GT(step, 0) << "no kill left the lock";
        fs::path book = copyOf(original, "killed");
        kill(book, c.arguments, c.input, step);

        const fs::path lock = lockOf(book);
        struct stat left {};
        ASSERT_EQ(::stat(lock.c_str(), &left), 0);
        fs::remove(lock);
        // git's own lock, made again and again until the file system gives
        // it the number the deleted one had, when it does.
        for (int attempt = 0; attempt < 100; ++attempt) {
            writeFile(lock, "git's");
            struct stat made {};
            ASSERT_EQ(::stat(lock.c_str(), &made), 0);
            if (made.st_ino == left.st_ino)
                break;
            fs::remove(lock);
        }
        if (!fs::exists(lock))
            writeFile(lock, "git's");
        const std::string index = readFile(book / ".git/index");
        plumet::testing::AuthorsGit git{book};
        const std::string head = git({"rev-parse", "HEAD"});

        Outcome refused = twik({"run", "killed", "-"}, "size 30\n");
        EXPECT_EQ(refused.status, 1) << refused;
        EXPECT_THAT(refused.err, HasSubstr(lock.string())) << refused;
        EXPECT_TRUE(fs::exists(lock) && readFile(lock) == "git's") << "git's lock was taken";
        EXPECT_EQ(readFile(book / ".git/index"), index);
        EXPECT_EQ(git({"rev-parse", "HEAD"}), head);

        // git is done with it.
        fs::remove(lock);
        Outcome next = twik({"run", "killed", "-"}, "size 30\n");
        EXPECT_EQ(next.status, 0) << next;
        EXPECT_EQ(git({"status", "--porcelain"}), "");
        EXPECT_EQ(git({"diff-index", "--cached", "--name-only", "HEAD"}), "");
        EXPECT_TRUE(git.succeeds({"fsck", "--no-progress"}));
        fs::remove_all(book);
    }
}

// A run killed after the branch moved to its version, before git's index was
// written, and what the author does next. The next step brings the index
// entries of the files that version changed to the version, unless the
// author staged something else there since; what the author staged stays
// staged, and the author's next commit holds what they staged and nothing
// that takes a version back.
TEST_F(KilledStepLock, TheIndexFollowsTheVersionAKilledStepMade) {
    fs::path original = makeBook(picturesScript());
    const std::string authorsPage = "template: top\n";
    struct Case {
        const char *name;
        std::function<void(const fs::path &book)> byHand;
        std::set<std::string> staged; // by the author, staged after the next step
    };
    auto removeLock = [](const fs::path &book) { fs::remove(lockOf(book)); };
    const Case cases[] = {
        {"the lock left in place", [](const fs::path &) {}, {}},
        {"the lock deleted by hand", removeLock, {}},
        // The run records the new file, as it records every file of the
        // folder; git's index is the one the author's git wrote.
        {"the lock deleted and a new file added with git",
         [&](const fs::path &book) {
             removeLock(book);
             writeFile(book / "notes.txt", "my notes\n");
             plumet::testing::AuthorsGit{book}({"add", "notes.txt"});
         },
         {}},
        {"the lock deleted and the page staged otherwise by the author",
         [&](const fs::path &book) {
             removeLock(book);
             plumet::testing::AuthorsGit git{book};
             std::string blob = git({"hash-object", "-w", "--stdin"}, authorsPage);
             blob.pop_back();
             git({"update-index", "--cacheinfo", "100644," + blob + ",pages/p02.yaml"});
         },
         {"pages/p02.yaml"}},
        {"the lock deleted and git's own lock there for a while",
         [&](const fs::path &book) {
             removeLock(book);
             writeFile(lockOf(book), "");
             Outcome refused = twik({"run", book.filename().string(), "-"}, "size 28\n");
             EXPECT_EQ(refused.status, 1) << refused;
             fs::remove(lockOf(book));
         },
         {}},
        {"the lock deleted, and the next run killed the same way",
         [&](const fs::path &book) {
             removeLock(book);
             killAfterItsVersion(book, "size 26\n", "Size");
             removeLock(book);
         },
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fs::path book = copyOf(original, "killed");
        killAfterItsVersion(book, pageTwo, "Page two");
        c.byHand(book);
        if (HasFatalFailure())
            return;

        Outcome next = twik({"run", "killed", "-"}, "size 30\n");
        ASSERT_EQ(next.status, 0) << next;
        plumet::testing::AuthorsGit git{book};
        std::string staged;
        for (const std::string &path : c.staged)
            staged += path + "\n";
        EXPECT_EQ(git({"diff", "--cached", "--name-only", "HEAD"}), staged);
        if (c.staged.count("pages/p02.yaml")) {
            EXPECT_EQ(git({"show", ":pages/p02.yaml"}), authorsPage);
        }

        // The author's next commit: what they staged, and a file of theirs.
        writeFile(book / "later.txt", "later\n");
        git({"add", "later.txt"});
        git({"commit", "-q", "-m", "Mine"});
        std::set<std::string> committed = c.staged;
        committed.insert("later.txt");
        std::string changed;
        for (const std::string &path : committed)
            changed += path + "\n";
        EXPECT_EQ(git({"diff", "--name-only", "HEAD~1", "HEAD"}), changed);
        fs::remove_all(book);
    }
}

} // namespace
} // namespace twik::testing
