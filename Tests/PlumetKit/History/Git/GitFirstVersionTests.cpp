// The git store's first version is the root commit its branch reaches
// through first parents, as git itself finds it, also after the author's own
// git merged another history in; none for a branch without a commit or a
// repository git cannot read.
#include "PlumetKit/History/HistoryFixture.hpp"

#include "Platform/Process.hpp"

#include <gtest/gtest.h>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using testing::writeFile;

// Runs the real git in `root`, as the author would; its output.
std::string gitIn(const fs::path &root, std::vector<std::string> args) {
    ProcessRequest request;
    request.program = testing::gitProgram;
    request.arguments = {
        "-C", root.string(), "-c", "user.name=Author", "-c", "user.email=author@example.org"};
    request.arguments.insert(request.arguments.end(), args.begin(), args.end());
    request.environment = Process::currentEnvironment();
    return Process::run(request).output;
}

TEST(GitFirstVersion, IsTheRootGitFindsThroughFirstParents) {
    testing::GitIsolation isolation;
    testing::TemporaryFolder folder;
    fs::path root = folder / "book";
    testing::writeSmallBook(root);
    GitHistory history(root, testing::gitProgram);
    history.ensureRepo();
    EXPECT_EQ(history.firstVersion(), std::nullopt) << "a branch without a commit";
    std::optional<Version> first = history.commit("Start of history");
    ASSERT_TRUE(first);
    writeFile(root / "state.txt", "one");
    ASSERT_TRUE(history.commit("One"));

    // The author merges another book's history in with their own git: its
    // root is older, and is a root of the branch too.
    fs::path other = folder / "other";
    writeFile(other / "notes.txt", "older notes\n");
    gitIn(other, {"init", "-q", "-b", "main"});
    gitIn(other, {"add", "notes.txt"});
    gitIn(other, {"-c", "core.hooksPath=/dev/null", "commit", "-q", "--date=2001-01-01T00:00:00",
                  "-m", "Older notes"});
    gitIn(root, {"fetch", "-q", other.string(), "main"});
    gitIn(root, {"merge", "-q", "--allow-unrelated-histories", "-m", "Merge notes", "FETCH_HEAD"});
    ASSERT_EQ(gitIn(root, {"log", "-1", "--format=%s"}), "Merge notes\n");
    std::string roots = gitIn(root, {"rev-list", "--max-parents=0", "HEAD"});
    ASSERT_EQ(std::count(roots.begin(), roots.end(), '\n'), 2) << roots;

    std::optional<Version> found = history.firstVersion();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id + "\n",
              gitIn(root, {"rev-list", "--first-parent", "--max-parents=0", "HEAD"}));
    EXPECT_EQ(found, first);

    // A repository git cannot read has none.
    fs::remove_all(root / ".git/objects");
    EXPECT_EQ(GitHistory(root, testing::gitProgram).firstVersion(), std::nullopt);
}

} // namespace
} // namespace plumet
