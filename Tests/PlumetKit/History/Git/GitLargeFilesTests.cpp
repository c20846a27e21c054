// Steps of the git history over pictures too large to hold: brought back
// from git's stream, sent to git from the disk, and never stored twice.
#include "PlumetKit/History/Git/GitRepositoryFixture.hpp"
#include "PlumetKit/History/HistoryFixture.hpp"

#include "History/VersionFiles.hpp"
#include "Model/CommandError.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing::readFile;
using testing::writeFile;

class GitLargeFiles : public ::testing::Test {
  protected:
    void SetUp() override { testing::writeSmallBook(root()); }
    fs::path root() const { return folder.path() / "book"; }

    // The real git in the book folder, as the author would run it.
    std::string git(const std::vector<std::string> &arguments,
                    const std::optional<std::string> &input = std::nullopt) const {
        return testing::AuthorsGit{root()}(arguments, input);
    }
    std::string line(const std::vector<std::string> &arguments,
                     const std::optional<std::string> &input = std::nullopt) const {
        std::string output = git(arguments, input);
        return output.substr(0, output.find('\n'));
    }

    // The bytes the repository's objects take, loose and packed, as git
    // counts them.
    std::uint64_t storeBytes() const {
        std::istringstream counts(git({"count-objects", "-v"}));
        std::uint64_t kibibytes = 0;
        for (std::string name, value; counts >> name >> value;)
            if (name == "size:" || name == "size-pack:")
                kibibytes += std::stoull(value);
        return kibibytes << 10;
    }

    testing::GitIsolation isolation;
    testing::TemporaryFolder folder;
    GitHistory history{folder.path() / "book", testing::gitProgram};
};

// A version naming a blob git does not hold (its object lost) is refused
// before anything is written or removed: the listing gives no size for it,
// and leaving the entry out would take the file for one the version lacks
// and remove it from the folder.
TEST_F(GitLargeFiles, AVersionWhoseBlobGitLacksIsRefusedBeforeAnythingChanges) {
    writeFile(root() / "cover.png", "the cover as it is");
    ASSERT_TRUE(history.commit("With a cover"));
    const std::string bookBefore = readFile(root() / "book.yaml");

    // A version beside it: another title, and a cover whose blob is lost.
    const std::string title =
        line({"hash-object", "-w", "--stdin"}, "title:\n  en: Wolf\npages:\n- p01\n- p02\n");
    const std::string lost = line({"hash-object", "-w", "--stdin"}, "a cover git lost");
    std::string entries;
    std::istringstream listed(git({"ls-tree", "HEAD"}));
    for (std::string entry; std::getline(listed, entry);) {
        const std::string name = entry.substr(entry.find('\t') + 1);
        if (name == "cover.png")
            entry = "100644 blob " + lost + "\tcover.png";
        else if (name == "book.yaml")
            entry = "100644 blob " + title + "\tbook.yaml";
        entries += entry + "\n";
    }
    const std::string tree = line({"mktree"}, entries);
    const std::string lostVersion = line({"commit-tree", tree, "-p", "HEAD", "-m", "Lost"});
    ASSERT_TRUE(fs::remove(root() / ".git/objects" / lost.substr(0, 2) / lost.substr(2)));

    EXPECT_THROW(history.restore(lostVersion), VersionRefused);
    EXPECT_EQ(readFile(root() / "cover.png"), "the cover as it is");
    EXPECT_EQ(readFile(root() / "book.yaml"), bookBefore);
    EXPECT_EQ(git({"status", "--porcelain"}), "");

    // Nor does the step that records what it brings back.
    EXPECT_THROW(history.restore(lostVersion, "Back to: Lost"), VersionRefused);
    EXPECT_EQ(readFile(root() / "cover.png"), "the cover as it is");
    EXPECT_EQ(readFile(root() / "book.yaml"), bookBefore);
}

// The pictures an undo and a redo bring back are in the store already: the
// versions recording the steps name them, and git is never handed them again
// (fast-import, handed them, would store them again beside loose objects,
// which it does not look for).
TEST_F(GitLargeFiles, PicturesBroughtBackAreNotStoredAgain) {
    ASSERT_TRUE(history.commit("Small"));
    constexpr std::size_t pictureSize = std::size_t(3) << 20;
    writeFile(root() / "images/p01.png", testing::randomBytes(pictureSize, 1));
    writeFile(root() / "images/p02.png", testing::randomBytes(pictureSize, 2));
    // The author's own git stores them, as loose objects.
    git({"add", "-A"});
    git({"commit", "-q", "-m", "Large"});
    ASSERT_EQ(history.log(1).front().message, "Large");
    const std::uint64_t before = storeBytes();

    ASSERT_TRUE(history.undo());
    EXPECT_EQ(readFile(root() / "images/p01.png").size(), 14u);
    EXPECT_FALSE(fs::exists(root() / "images/p02.png"));
    ASSERT_TRUE(history.redo());
    EXPECT_EQ(readFile(root() / "images/p01.png"), testing::randomBytes(pictureSize, 1));
    EXPECT_EQ(readFile(root() / "images/p02.png"), testing::randomBytes(pictureSize, 2));
    EXPECT_EQ(git({"status", "--porcelain"}), "");
    EXPECT_LT(storeBytes(), before + pictureSize / 4)
        << "the store grew by the pictures brought back";
}

// A file that changes after it was hashed and before git has its bytes
// makes no version: the author is told, and neither the branch nor the
// index moves.
TEST_F(GitLargeFiles, AFileChangedWhileItsVersionIsMadeMakesNoVersion) {
    ASSERT_TRUE(history.commit("First"));
    const fs::path picture = root() / "images/p01.png";
    writeFile(picture, testing::randomBytes(std::size_t(2) << 20, 3));
    // A git that, once, changes the picture just before fast-import reads it.
    const fs::path once = folder.path() / "once";
    const fs::path wrapper = folder.path() / "git";
    writeFile(wrapper, "#!/bin/sh\ncase \"$*\" in *fast-import*) if [ ! -e '" + once.string() +
                           "' ]; then : > '" + once.string() + "'; printf more >> '" +
                           picture.string() + "'; fi;; esac\nexec " + testing::gitProgram +
                           " \"$@\"\n");
    fs::permissions(wrapper, fs::perms::owner_all);
    GitHistory traced(root(), wrapper.string());
    const std::string head = line({"rev-parse", "HEAD"});
    const std::string index = readFile(root() / ".git/index");

    try {
        traced.commit("Second");
        ADD_FAILURE() << "a version was made of a file that changed";
    } catch (const CommandError &error) {
        EXPECT_THAT(error.what(),
                    HasSubstr("images/p01.png changed while its version was being made. "
                              "Try again."));
    }
    EXPECT_EQ(line({"rev-parse", "HEAD"}), head);
    EXPECT_EQ(readFile(root() / ".git/index"), index);
    EXPECT_FALSE(fs::exists(root() / ".git/index.lock"));

    // The next version takes the file as it is now.
    auto second = traced.commit("Second");
    ASSERT_TRUE(second);
    EXPECT_EQ(traced.source(second->id)->data("images/p01.png"), readFile(picture));
}

} // namespace
} // namespace plumet
