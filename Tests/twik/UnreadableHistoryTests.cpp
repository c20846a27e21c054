// A history twik cannot read is told, never shown as nothing: each history
// command fails naming the book, with git's own words, and changes nothing;
// a version whose contents git lost gets no version on top that the author's
// own git would then refuse.
#include "TwikFixture.hpp"

#include "PlumetKit/History/CraftedRepository.hpp"
#include "PlumetKit/History/Git/DamagedRepository.hpp"
#include "PlumetKit/History/HistoryFixture.hpp"
#include "PlumetKit/Session/SessionFixture.hpp"

#include <gmock/gmock.h>

#include <functional>

namespace twik::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class UnreadableHistory : public TwikTest {
  protected:
    // A book "name" with three versions of page 2 on top of its first.
    fs::path makeVersions(const std::string &name, const std::vector<std::string> &options = {}) {
        std::vector<std::string> arguments{"new", name, "--title", "Fox"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        EXPECT_EQ(twik(arguments).status, 0);
        for (const char *text : {"One", "Two", "Three"}) {
            Outcome ran = twik({"run", name, "-", "-m", text},
                               std::string("text p02 <<<\n") + text + "\n>>>\n");
            EXPECT_EQ(ran.status, 0) << ran;
        }
        return work() / name;
    }
    plumet::testing::AuthorsGit authorsGit(const fs::path &root) const { return {root}; }
    std::string head(const fs::path &root) const {
        return plumet::testing::withoutLineEnd(authorsGit(root)({"rev-parse", "HEAD"}));
    }

    plumet::testing::GitIsolation isolation_;
};

TEST_F(UnreadableHistory, EveryHistoryCommandSaysSoAndChangesNothing) {
    struct Case {
        const char *name;
        // Damages the repository of the book at `root`.
        std::function<void(const fs::path &root)> spoil;
        const char *gitSays;
        // git's words when a run, which needs the newest version alone,
        // cannot read it; none when it still reads.
        const char *runGitSays;
    };
    const Case cases[] = {
        {"missing-commit",
         [](const fs::path &root) {
             plumet::testing::writeFile(root / ".git/refs/heads/main",
                                        plumet::testing::absentCommit() + "\n");
         },
         "bad object", "bad object"},
        {"no-pack-index",
         [](const fs::path &root) {
             plumet::testing::packEverything(root);
             fs::remove(plumet::testing::packFiles(root, ".idx").front());
         },
         "bad object", " missing"},
        {"cut-listing",
         [](const fs::path &root) {
             std::string old = plumet::testing::withoutLineEnd(
                 plumet::testing::AuthorsGit{root}({"rev-parse", "HEAD~2"}));
             plumet::testing::packEverything(root);
             plumet::testing::hideInPackIndex(root, old);
         },
         "Could not read", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fs::path root = makeVersions(c.name);
        std::string shortID = head(root).substr(0, 8);
        c.spoil(root);
        auto before = plumet::testing::everyFile(root, false);
        std::string branch = plumet::testing::readFile(root / ".git/refs/heads/main");

        std::vector<std::vector<std::string>> commands = {
            {"history", c.name}, {"undo", c.name}, {"redo", c.name}, {"diff", c.name, shortID}};
        if (c.runGitSays)
            commands.push_back({"run", c.name, "-"});
        for (const auto &command : commands) {
            SCOPED_TRACE(command.front());
            Outcome told = twik(command, "text p02 <<<\nFour\n>>>\n");
            EXPECT_EQ(told.status, 1) << told;
            EXPECT_EQ(told.out, "") << told;
            EXPECT_THAT(told.err, HasSubstr("Cannot read ")) << told;
            EXPECT_THAT(told.err, HasSubstr(root.string())) << told;
            EXPECT_THAT(told.err, HasSubstr("git fsck")) << told;
            EXPECT_THAT(told.err, HasSubstr(command.front() == "run" ? c.runGitSays : c.gitSays))
                << told;
        }
        EXPECT_TRUE(plumet::testing::everyFile(root, false) == before) << "the book changed";
        EXPECT_EQ(plumet::testing::readFile(root / ".git/refs/heads/main"), branch);
    }
}

// git's index that cannot be read is told for what it is, the list of what
// the next commit holds, and with what the author can do: give this user
// back the right to read it, or have git make a damaged one again. The
// sparse checkout is spoken of only in a book where one is on. Nothing is
// changed, and what the author is told to do makes the next run work.
TEST_F(UnreadableHistory, AnIndexThatCannotBeReadSaysWhatItIsAndWhatToDo) {
    struct Case {
        const char *name;
        bool sparse;
        // Damages the index at `index`; none: another user's, closed to this one.
        std::function<void(const fs::path &index)> spoil;
    };
    auto cut = [](const fs::path &index) {
        std::string bytes = plumet::testing::readFile(index);
        bytes.resize(bytes.size() / 2);
        fs::remove(index);
        plumet::testing::writeFile(index, bytes);
    };
    auto notAnIndex = [](const fs::path &index) {
        fs::remove(index);
        plumet::testing::writeFile(index, std::string(300, 'x'));
    };
    const Case cases[] = {
        {"not this user's", false, nullptr}, {"not this user's, sparse", true, nullptr},
        {"cut short", false, cut},           {"cut short, sparse", true, cut},
        {"not an index", false, notAnIndex}, {"not an index, sparse", true, notAnIndex},
    };
    const std::string theIndex =
        "error: The book's git index (.git/index, git's list of what the next commit holds) ";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        launcher_.clear();
        const std::string name = std::string(c.name).substr(0, std::string(c.name).find(','));
        fs::path root = makeVersions(c.sparse ? name + "-sparse" : name);
        plumet::testing::AuthorsGit git = authorsGit(root);
        plumet::testing::writeFile(root / "notes/plan.txt", "A plan.");
        git({"add", "notes/plan.txt"});
        git({"commit", "-q", "-m", "Notes"});
        if (c.sparse) {
            git({"sparse-checkout", "set", "--cone", "pages"});
            ASSERT_FALSE(fs::exists(root / "notes"));
        }
        const fs::path index = root / ".git/index";
        if (c.spoil) {
            c.spoil(index);
        } else {
            makeUnreadable(index);
            if (IsSkipped())
                return;
        }
        const std::string branch = plumet::testing::readFile(root / ".git/refs/heads/main");
        const std::string indexBytes = plumet::testing::readFile(index);

        Outcome told = twik({"run", root.string(), "-"}, "text p02 <<<\nFour\n>>>\n");
        EXPECT_EQ(told.status, 1) << told;
        if (!c.spoil) {
            EXPECT_THAT(told.err,
                        ::testing::StartsWith(theIndex +
                                              "cannot be read by this user (Permission denied)."))
                << told;
            EXPECT_THAT(told.err, ::testing::EndsWith(
                                      "Let this user read and write it again (its owner can, with "
                                      "\u201cchmod u+rw .git/index\u201d in the book folder), then "
                                      "try again.\n"));
        } else {
            EXPECT_THAT(told.err, ::testing::StartsWith(theIndex + "is damaged: ")) << told;
            EXPECT_THAT(told.err, HasSubstr("\u201crm .git/index\u201d and then \u201cgit "
                                            "reset\u201d in the book folder"));
        }
        EXPECT_EQ(told.err.find("sparse checkout") != std::string::npos, c.sparse) << told;
        EXPECT_EQ(plumet::testing::readFile(root / ".git/refs/heads/main"), branch);
        EXPECT_TRUE(plumet::testing::readFile(index) == indexBytes) << "the index was written";
        EXPECT_FALSE(fs::exists(root / ".git/index.lock"));

        // What the author was told to do.
        if (c.spoil) {
            fs::remove(index);
            git({"reset", "-q"});
        } else {
            fs::permissions(index, fs::perms::owner_read | fs::perms::owner_write |
                                       fs::perms::others_read | fs::perms::others_write);
        }
        Outcome ran = twik({"run", root.string(), "-"}, "text p02 <<<\nFour\n>>>\n");
        EXPECT_EQ(ran.status, 0) << ran;
        EXPECT_THAT(plumet::testing::readFile(root / "pages/p02.yaml"), HasSubstr("Four"));
        EXPECT_EQ(fs::exists(root / "notes"), !c.sparse) << "the sparse checkout changed";
        if (c.spoil) {
            EXPECT_EQ(git({"status", "--porcelain"}), "");
            EXPECT_THAT(git({"fsck", "--no-progress"}, std::nullopt, true),
                        Not(HasSubstr("error")));
        }
    }
}

// The built-in history's log that the author cannot read is told too, and
// a change never replaces it with a log that has lost its versions.
TEST_F(UnreadableHistory, AnUnreadableBuiltInLogIsToldAndKept) {
    fs::create_directories(work() / "book" / ".plumet-history");
    fs::path root = makeVersions("book");
    ASSERT_FALSE(fs::exists(root / ".git"));
    fs::path log = root / ".plumet-history" / "log.json";
    std::string kept = plumet::testing::readFile(log);
    makeUnreadable(log);
    if (IsSkipped())
        return;

    for (std::vector<std::string> command : {std::vector<std::string>{"history", "book"},
                                             {"undo", "book"},
                                             {"redo", "book"},
                                             {"run", "book", "-"}}) {
        SCOPED_TRACE(command.front());
        Outcome told = twik(command, "text p02 <<<\nFour\n>>>\n");
        EXPECT_EQ(told.status, 1) << told;
        EXPECT_THAT(told.err, HasSubstr("Cannot read the versions of the book " + root.string()))
            << told;
        EXPECT_THAT(told.err, HasSubstr(log.string())) << told;
    }
    launcher_.clear();
    EXPECT_EQ(plumet::testing::readFile(log), kept);
    EXPECT_THAT(plumet::testing::readFile(root / "pages/p02.yaml"), HasSubstr("Three"));
}

// The newest version names a page whose contents git lost: the next run
// gives git the page again from the folder, and the author's own git
// commits on top as before.
TEST_F(UnreadableHistory, ARunOnLostContentsGivesThemToGitAgain) {
    fs::path root = makeVersions("book");
    std::string lost =
        plumet::testing::withoutLineEnd(authorsGit(root)({"rev-parse", "HEAD:pages/p01.yaml"}));
    std::string newest =
        plumet::testing::withoutLineEnd(authorsGit(root)({"rev-parse", "HEAD"})).substr(0, 8);
    plumet::testing::loseObject(root, lost);

    Outcome diff = twik({"diff", "book", newest});
    EXPECT_EQ(diff.status, 1) << diff;
    EXPECT_THAT(diff.err, HasSubstr("pages/p01.yaml")) << diff;

    Outcome ran = twik({"run", "book", "-"}, "text p02 <<<\nFour\n>>>\n");
    ASSERT_EQ(ran.status, 0) << ran;
    EXPECT_THAT(authorsGit(root)({"fsck"}, std::nullopt, true), Not(HasSubstr("missing")));
    plumet::testing::writeFile(root / "notes.txt", "by hand\n");
    authorsGit(root)({"add", "notes.txt"});
    EXPECT_TRUE(authorsGit(root).succeeds({"commit", "-q", "-m", "Notes"}));
    Outcome history = twik({"history", "book"});
    EXPECT_EQ(history.status, 0) << history;
    EXPECT_EQ(history.lines().size(), 6u) << history;
}

} // namespace
} // namespace twik::testing
