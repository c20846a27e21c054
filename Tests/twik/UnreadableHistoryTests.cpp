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
