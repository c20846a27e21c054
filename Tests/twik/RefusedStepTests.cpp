// A step that is refused leaves the book and its history exactly as they
// were: no note of a change that was never begun is left behind for the next
// command to finish over a file it cannot look at. A change that was begun,
// killed half way, and cannot be finished while a file it wrote or removed
// cannot be looked at stops only what would change the book: the commands
// that read the book read the folder as it stands and say what is in the
// way, and the next step once it can be looked at finishes it.
#include "KilledTwik.hpp"
#include "TwikFixture.hpp"

#include "History/HistoryFactory.hpp"
#include "PlumetKit/History/HistoryFixture.hpp"
#include "PlumetKit/Session/SessionFixture.hpp"

#include <gmock/gmock.h>

#include <map>
#include <set>

namespace twik::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

const std::vector<std::string> art = {"art/a1.txt", "art/a2.txt", "art/a3.txt", "art/a4.txt"};

// Every entry below `root` but the analyses' cache: its kind, and a file's
// bytes. Read by this test's user, who may read everything.
std::map<std::string, std::string> listing(const fs::path &root) {
    std::map<std::string, std::string> entries;
    for (const auto &entry : fs::recursive_directory_iterator(root)) {
        const fs::path relative = fs::relative(entry.path(), root);
        if (*relative.begin() == ".cache")
            continue;
        std::string &what = entries[relative.generic_string()];
        if (entry.is_symlink())
            what = "link";
        else if (entry.is_directory())
            what = "folder";
        else if (entry.is_regular_file())
            what = "file " + plumet::testing::readFile(entry.path());
        else
            what = "other";
    }
    return entries;
}

// How many lines a text holds.
long linesOf(const std::string &text) { return std::count(text.begin(), text.end(), '\n'); }

class RefusedStep : public TwikTest, public ::testing::WithParamInterface<std::string> {
  protected:
    bool builtIn() const { return GetParam() == "built-in"; }

    // A book whose newest version holds four files in "art", committed by
    // the author with git (recorded by hand in the built-in history).
    fs::path makeBookWithArt() {
        if (builtIn())
            fs::create_directories(work() / "book" / ".plumet-history");
        const fs::path book = makeBook();
        for (const std::string &path : art)
            plumet::testing::writeFile(book / path, "drawn " + path + "\n");
        if (builtIn()) {
            EXPECT_TRUE(plumet::HistoryFactory::open(book, false)->commit("Art"));
        } else {
            plumet::testing::AuthorsGit git{book};
            git({"add", "art"});
            git({"commit", "-q", "-m", "Art"});
        }
        return book;
    }

    // The folder "art" another user's, to be listed (mode 744) or not even
    // that (mode 700) by twik, which runs as someone else.
    void closeArt(const fs::path &book, fs::perms mode) {
        makeUnreadable(book / "art");
        if (!IsSkipped() && ::geteuid() == 0)
            fs::permissions(book / "art", mode);
    }

    std::string status(const fs::path &book) const {
        return builtIn() ? "" : plumet::testing::AuthorsGit{book}({"status", "--porcelain"});
    }

    plumet::testing::GitIsolation isolation_;
};

INSTANTIATE_TEST_SUITE_P(BackEnds, RefusedStep, ::testing::Values("git", "built-in"),
                         [](const auto &info) { return info.param == "git" ? "git" : "builtIn"; });

// The undo that would remove the art the author committed is refused, and
// leaves the book, its history and git's view of it as they were: so every
// command after it works, the one that changes the book included.
TEST_P(RefusedStep, LeavesTheBookAndItsHistoryAsTheyWere) {
    struct Case {
        const char *name;
        fs::perms mode;
    };
    const Case cases[] = {
        {"art can be listed but not searched",
         fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read},
        {"art cannot be opened", fs::perms::owner_all},
    };
    const fs::path made = work() / "made";
    fs::rename(makeBookWithArt(), made);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        launcher_.clear();
        const fs::path book = work() / "book";
        fs::remove_all(book);
        fs::copy(made, book, fs::copy_options::recursive);
        // What git's index and Talewick's own record keep of the files (their
        // times, numbers and folder), which a copy changes and any step
        // brings up to date, is up to date.
        Outcome unchanged = twik({"run", "book", "-"}, "");
        ASSERT_EQ(unchanged.status, 0) << unchanged;
        const auto before = listing(book);
        const std::string statusBefore = status(book);

        closeArt(book, c.mode);
        if (IsSkipped())
            return;
        Outcome undone = twik({"undo", "book"});
        EXPECT_EQ(undone.status, 1) << undone;
        EXPECT_THAT(undone.err, HasSubstr("art/a1.txt"));
        EXPECT_THAT(undone.err, HasSubstr("cannot be looked at"));
        EXPECT_THAT(undone.err, HasSubstr("Permission denied"));
        EXPECT_THAT(undone.err, HasSubstr("Nothing was changed"));
        giveBack();
        EXPECT_EQ(plumet::testing::changedPaths(before, listing(book)), std::set<std::string>{})
            << "the refused undo left something behind";
        EXPECT_EQ(status(book), statusBefore);

        // Every command goes on as before.
        closeArt(book, c.mode);
        Outcome listed = twik({"history", "book"});
        EXPECT_EQ(listed.status, 0) << listed;
        EXPECT_THAT(listed.out, HasSubstr("Art"));
        Outcome checked = twik({"check", "book"});
        EXPECT_NE(checked.status, 1) << checked;
        EXPECT_THAT(checked.err, Not(HasSubstr("Permission denied")));
        Outcome redone = twik({"redo", "book"});
        EXPECT_EQ(redone.status, 0) << redone;
        EXPECT_EQ(redone.out, "Nothing to redo.\n");
        Outcome ran = twik({"run", "book", "-"}, "size 24\n");
        EXPECT_EQ(ran.status, 0) << ran;
        giveBack();
        auto history = plumet::HistoryFactory::open(book, !builtIn());
        const auto kept = history->contents(history->log(1).front().id);
        for (const std::string &path : art)
            EXPECT_TRUE(kept.contains(path)) << path << " is gone from the version";
        if (!builtIn()) {
            plumet::testing::AuthorsGit git{book};
            EXPECT_EQ(git({"status", "--porcelain"}), "");
            EXPECT_THAT(git({"fsck", "--no-progress"}, std::nullopt, true),
                        Not(HasSubstr("error")));
        }
    }
}

// An undo killed once it removed the first file of "art" leaves its note;
// then "art" can no longer be searched. The commands that read the book read
// it as the folder holds it, with one line that says which file is in the
// way, why and what to do; those that change it say the same and change
// nothing. Once "art" can be looked at again, the next step puts the undo
// back.
TEST_P(RefusedStep, AChangeThatCannotBeFinishedStopsOnlyWhatChangesTheBook) {
    const fs::path original = makeBookWithArt();
    const std::vector<std::string> newest =
        plumet::testing::messages(*plumet::HistoryFactory::open(original, !builtIn()));
    // The first point at which a killed undo has removed a file of "art"
    // and left the others.
    fs::path book;
    for (int step = 1; step < 100 && book.empty(); ++step) {
        const fs::path killed = copyOf(original, "step-" + std::to_string(step));
        Outcome undone = twik({"undo", killed.filename().string()}, std::nullopt,
                              {{"PLUMET_CRASH_AT_STEP", std::to_string(step)}});
        ASSERT_EQ(undone.status, -1) << "the undo ran to its end before it removed a file";
        waitForGitToEnd(killed);
        if (!fs::exists(killed / art.front()) && fs::exists(killed / art.back()))
            book = killed;
    }
    ASSERT_FALSE(book.empty()) << "no undo was killed half way through its removals";
    const std::string name = book.filename().string();

    closeArt(book, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    if (IsSkipped())
        return;
    const std::string inTheWay = "art/a1.txt cannot be looked at (Permission denied)";
    // The first command finishes what the killed one left of git's lock.
    Outcome listed = twik({"history", name});
    EXPECT_EQ(listed.status, 0) << listed;
    EXPECT_EQ(linesOf(listed.out), static_cast<long>(newest.size())) << listed;
    giveBack();
    const auto before = listing(book);

    closeArt(book, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    struct Command {
        std::vector<std::string> arguments;
        bool changes;
    };
    const Command commands[] = {
        {{"history", name}, false}, {{"check", name}, false}, {{"run", name, "-"}, true},
        {{"undo", name}, true},     {{"redo", name}, true},
    };
    for (const Command &command : commands) {
        SCOPED_TRACE(command.arguments.front());
        Outcome done = twik(command.arguments, "size 24\n");
        EXPECT_EQ(linesOf(done.err), 1) << done;
        EXPECT_THAT(done.err, HasSubstr("stopped half way"));
        EXPECT_THAT(done.err, HasSubstr(inTheWay));
        EXPECT_THAT(done.err, HasSubstr("readable to you"));
        if (command.changes) {
            EXPECT_EQ(done.status, 1) << done;
            EXPECT_THAT(done.err, HasSubstr("Nothing was changed"));
        } else {
            EXPECT_NE(done.status, 1) << done;
            EXPECT_THAT(done.err, HasSubstr("warning: "));
        }
    }
    giveBack();
    EXPECT_EQ(plumet::testing::changedPaths(before, listing(book)), std::set<std::string>{})
        << "a command changed the book";

    // Seen again, the undo is put back before the run's own change.
    launcher_.clear();
    Outcome ran = twik({"run", name, "-"}, "size 24\n");
    EXPECT_EQ(ran.status, 0) << ran;
    EXPECT_EQ(ran.err, "");
    for (const std::string &path : art)
        EXPECT_EQ(plumet::testing::readFile(book / path), "drawn " + path + "\n");
    auto history = plumet::HistoryFactory::open(book, !builtIn());
    std::vector<std::string> after = plumet::testing::messages(*history);
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(std::vector<std::string>(after.begin() + 1, after.end()), newest);
    EXPECT_EQ(history->contents(history->log(1).front().id).count(art.front()), 1u);
    EXPECT_FALSE(fs::exists(history->privateFolder() / "change"));
}

} // namespace
} // namespace twik::testing
