/*
 * Checks how HistoryFactory finds a git program among candidate paths, chooses between the
 * built-in snapshot history and git from what the book folder already holds, whether git is wished
 * for and whether one was found, and falls back to snapshots when git cannot make its repository.
 * Each test runs with git kept from the machine's configuration, over a book written into a "book"
 * subfolder, so fake git scripts can sit beside it in the temporary folder.
 */
#include "HistoryFixture.hpp"

#include "History/HistoryFactory.hpp"
#include "Platform/Process.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using testing::writeFile;

class HistoryFactoryTest : public ::testing::Test {
  protected:
    void SetUp() override { testing::writeSmallBook(root()); }
    fs::path root() const { return folder / "book"; }

    testing::GitIsolation isolation;
    testing::TemporaryFolder folder;
    // A candidate list holding only the real git, for tests that need git found.
    const std::vector<std::string> withGit{testing::gitProgram};
};

// `gitPath` skips a missing path, a file made without execute permission and a folder, and returns
// the first candidate left; with none left it returns nullopt.
TEST_F(HistoryFactoryTest, FindsGitAtTheFirstExecutablePlace) {
    writeFile(folder / "not-executable", "#!/bin/sh\n");
    fs::create_directories(folder / "a-folder");
    std::vector<std::string> candidates = {(folder / "missing").string(),
                                           (folder / "not-executable").string(),
                                           (folder / "a-folder").string(), testing::gitProgram};
    EXPECT_EQ(HistoryFactory::gitPath(candidates), testing::gitProgram);
    EXPECT_EQ(HistoryFactory::gitPath({(folder / "missing").string()}), std::nullopt);
    // The default list starts at /usr/bin/git and has five places.
    EXPECT_EQ(HistoryFactory::gitCandidates().front(), "/usr/bin/git");
    EXPECT_EQ(HistoryFactory::gitCandidates().size(), 5u);
}

TEST_F(HistoryFactoryTest, ChoosesTheBackEnd) {
    struct Case {
        const char *name;
        bool snapshotsPresent;
        bool repositoryPresent;
        bool preferGit;
        bool gitFound;
        const char *kind;
    };
    const Case cases[] = {
        {"snapshots stay snapshots", true, false, true, true, "built-in"},
        {"git not wished for, even with a repository", false, true, false, true, "built-in"},
        {"git wished for but not found", false, false, true, false, "built-in"},
        {"git wished for and found", false, false, true, true, "git"},
        {"an existing repository", false, true, true, true, "git"},
    };
    for (const auto &c : cases) {
        testing::TemporaryFolder book;
        testing::writeSmallBook(book.path());
        if (c.snapshotsPresent)
            fs::create_directories(book / ".plumet-history");
        // A repository made beforehand, so the factory finds one already there.
        if (c.repositoryPresent)
            GitHistory(book.path(), testing::gitProgram).ensureRepo();
        std::vector<std::string> candidates;
        if (c.gitFound)
            candidates.push_back(testing::gitProgram);
        auto history = HistoryFactory::open(book.path(), c.preferGit, candidates);
        EXPECT_EQ(history->kind(), c.kind) << c.name;
        // The factory must make a repository exactly when it chose git and none was there: for
        // "git wished for and found" it does, and in every other case it does not.
        bool madeRepository = !c.repositoryPresent && fs::exists(book / ".git");
        EXPECT_EQ(madeRepository, std::string(c.kind) == "git" && !c.repositoryPresent) << c.name;
    }
}

TEST_F(HistoryFactoryTest, OpeningGitMakesTheRepositoryOnMain) {
    auto history = HistoryFactory::open(root(), true, withGit);
    ASSERT_EQ(history->kind(), "git");
    ProcessRequest request{.program = testing::gitProgram,
                           .arguments = {"-C", root().string(), "symbolic-ref", "HEAD"},
                           .environment = Process::currentEnvironment()};
    // `symbolic-ref HEAD` prints the branch HEAD points to, even before the first commit.
    EXPECT_EQ(Process::run(request).output, "refs/heads/main\n");
}

TEST_F(HistoryFactoryTest, FallsBackToSnapshotsWhenGitCannotServe) {
    // git that cannot make the repository.
    writeFile(folder / "broken-git", "#!/bin/sh\nexit 1\n");
    // Made executable so `gitPath` picks it, yet it fails every run, which sends the factory back
    // to snapshots.
    fs::permissions(folder / "broken-git", fs::perms::owner_all);
    auto history = HistoryFactory::open(root(), true, {(folder / "broken-git").string()});
    EXPECT_EQ(history->kind(), "built-in");

    // A repository owned by someone else keeps the book's versions all the
    // same: git, told where it is, works in it, and no second history is
    // started beside it.
    if (::geteuid() != 0)
        GTEST_SKIP() << "only the superuser can hand the folder to another owner";
    GitHistory(root(), testing::gitProgram).ensureRepo();
    for (const auto &entry : fs::recursive_directory_iterator(root()))
        ASSERT_EQ(::lchown(entry.path().c_str(), 54321, 54321), 0);
    ASSERT_EQ(::lchown(root().c_str(), 54321, 54321), 0);
    auto owned = HistoryFactory::open(root(), true, withGit);
    EXPECT_EQ(owned->kind(), "git");
    EXPECT_TRUE(owned->commit("First").has_value());
    // Git served the book, so no snapshot folder was started beside the repository.
    EXPECT_FALSE(fs::exists(root() / SnapshotHistory::folderName));
}

} // namespace
} // namespace plumet
