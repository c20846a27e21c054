#include "History/GitIndexMarks.hpp"

#include "HistoryFixture.hpp"

#include "Platform/Process.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::writeFile;

std::string git(const fs::path &in, const std::vector<std::string> &args) {
    ProcessRequest request;
    request.program = testing::gitProgram;
    request.arguments = {"-C", in.string(), "-c", "user.name=t", "-c", "user.email=t@t"};
    request.arguments.insert(request.arguments.end(), args.begin(), args.end());
    request.environment = Process::currentEnvironment();
    auto result = Process::run(request);
    EXPECT_TRUE(result.succeeded()) << args.front() << ": " << result.errorOutput;
    return result.output;
}

// A name longer than an index entry's length field holds (4095 bytes), which
// git then reads up to its NUL.
std::string longName() {
    std::string name;
    for (int part = 0; part < 20; ++part)
        name += std::string(240, char('a' + part)) + "/";
    return name + "page.yaml";
}

// A repository with a few files, the last of them with a long name, as git
// writes its index; `steps` are then run by hand.
std::string indexAfter(const fs::path &root, const std::string &objectFormat,
                       const std::vector<std::vector<std::string>> &steps) {
    git(root, {"init", "-q", "-b", "main", "--object-format=" + objectFormat});
    writeFile(root / "book.yaml", "title: Fox\n");
    writeFile(root / "pages/p01.yaml", "template: bottom\n");
    git(root, {"add", "-A"});
    std::string blob = git(root, {"hash-object", "-w", "book.yaml"});
    blob.pop_back();
    git(root, {"update-index", "--add", "--cacheinfo", "100644," + blob + "," + longName()});
    for (const auto &step : steps)
        git(root, step);
    return readFile(root / ".git/index");
}

std::vector<std::string> marking(const char *mark, const std::string &path) {
    return {"update-index", mark, "--", path};
}

// Every mark git would follow is found, in each version of the index and
// with object names of either size, after a long name too; what git reads
// otherwise than entry by entry, or what cannot be read, counts as hiding.
TEST(GitIndexMarks, FindsEveryMarkGitWouldFollow) {
    testing::GitIsolation isolation;
    struct Case {
        const char *name;
        std::vector<std::vector<std::string>> steps;
        bool hides;
    };
    const std::vector<std::string> version2 = {"update-index", "--index-version", "2"};
    const std::vector<std::string> version4 = {"update-index", "--index-version", "4"};
    const std::vector<Case> cases = {
        {"no mark", {}, false},
        {"no mark, version 4", {version4}, false},
        {"cached trees", {{"write-tree"}}, false},
        {"a cache of untracked files",
         {{"update-index", "--untracked-cache"}, {"status", "--porcelain"}},
         false},
        {"assume unchanged", {version2, marking("--assume-unchanged", "book.yaml")}, true},
        {"assume unchanged after the long name",
         {version2, marking("--assume-unchanged", longName())},
         true},
        {"skip worktree", {marking("--skip-worktree", "pages/p01.yaml")}, true},
        {"skip worktree after the long name", {marking("--skip-worktree", longName())}, true},
        {"assume unchanged, version 4",
         {version4, marking("--assume-unchanged", longName())},
         true},
        {"skip worktree, version 4", {version4, marking("--skip-worktree", "book.yaml")}, true},
        {"marks taken off again",
         {marking("--assume-unchanged", "book.yaml"), marking("--no-assume-unchanged", "book.yaml"),
          marking("--skip-worktree", "book.yaml"), marking("--no-skip-worktree", "book.yaml")},
         false},
        {"split in two files", {{"update-index", "--split-index"}}, true},
    };
    for (const char *objectFormat : {"sha1", "sha256"}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + objectFormat);
            testing::TemporaryFolder folder;
            std::string index = indexAfter(folder.path(), objectFormat, c.steps);
            EXPECT_EQ(GitIndexMarks::mayHide(index, objectFormat == std::string("sha1") ? 20 : 32),
                      c.hides);
        }
    }
}

// An index that cannot be walked as git writes one may be read by git in a
// way the walk does not see: it counts as hiding.
TEST(GitIndexMarks, AnIndexThatCannotBeWalkedCountsAsHiding) {
    testing::GitIsolation isolation;
    testing::TemporaryFolder folder;
    const std::string index = indexAfter(folder.path(), "sha1", {});
    ASSERT_FALSE(GitIndexMarks::mayHide(index, 20));
    const std::size_t checksum = 20;
    auto withCount = [&](char count) {
        std::string changed = index;
        changed[11] = count;
        return changed;
    };
    auto withExtension = [&](std::string_view name) {
        std::string changed = index;
        changed.insert(index.size() - checksum, std::string(name) + std::string(4, '\0'));
        return changed;
    };
    struct Case {
        const char *name;
        std::string index;
    };
    const Case cases[] = {
        {"empty", ""},
        {"another file", "PACK" + index.substr(4)},
        {"version 5", index.substr(0, 7) + '\5' + index.substr(8)},
        {"cut in its last entry", index.substr(0, index.size() - checksum - 30)},
        {"only its header", index.substr(0, 12)},
        {"more entries than it holds", withCount(char(index[11] + 1))},
        {"entries past the end of the file", withCount('\x7f')},
        {"an extension git must know", withExtension("abcd")},
        {"an offset table", withExtension("IEOT")},
        {"folders in place of their files", withExtension("sdir")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(GitIndexMarks::mayHide(c.index, 20));
    }
}

} // namespace
} // namespace plumet
