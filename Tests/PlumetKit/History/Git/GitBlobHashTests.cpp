#include "GitRepositoryFixture.hpp"

#include "History/Git/GitBlobHash.hpp"
#include "Platform/FileSystem.hpp"

#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using Fault = GitBlobHash::File::Fault;

std::string withoutLineEnd(const std::string &text) { return text.substr(0, text.find('\n')); }

// A file hashed in one pass, in chunks, has the id git itself gives it, in
// a repository of either kind; so do bytes hashed as they pass, however cut.
TEST(GitBlobHash, GivesTheIdGitGives) {
    for (bool sha256 : {false, true}) {
        SCOPED_TRACE(sha256 ? "SHA-256" : "SHA-1");
        testing::GitRepository repository(sha256);
        const std::string contents[] = {"", "title: Fox\n", std::string("\0\n\0", 3),
                                        testing::randomBytes(1 << 20, 1),
                                        testing::randomBytes((3 << 20) + 5, 2)};
        for (const std::string &bytes : contents) {
            SCOPED_TRACE(bytes.size());
            const fs::path file = repository.root() / "picture.png";
            testing::writeFile(file, bytes);
            const std::string git =
                withoutLineEnd(repository.git({"hash-object", "--no-filters", file.string()}));

            GitBlobHash::File hashed = GitBlobHash::ofFile(file, 4 << 20, sha256);
            EXPECT_EQ(hashed.fault, Fault::none);
            EXPECT_EQ(hashed.id, git);
            EXPECT_EQ(hashed.stamp, FileSystem::stamp(file));

            GitBlobHash passing(bytes.size(), sha256);
            for (std::size_t at = 0; at < bytes.size(); at += 65537)
                passing.add(std::string_view(bytes).substr(at, 65537));
            EXPECT_EQ(passing.id(), git);
        }
    }
}

// No id is given of what is not the file's one state: bytes fewer or more
// than the size given, a file that is not what the walk saw, one too large
// to read, or anything but a regular file.
TEST(GitBlobHash, GivesNoIdOfAStateTheFileNeverHad) {
    GitBlobHash shorter(10, false);
    shorter.add("123456789");
    EXPECT_EQ(shorter.id(), std::nullopt);
    GitBlobHash longer(10, false);
    longer.add("12345678901");
    EXPECT_EQ(longer.id(), std::nullopt);

    testing::TemporaryFolder folder;
    const fs::path file = folder / "picture.png";
    testing::writeFile(file, "the picture as the walk saw it");
    const FileStamp seen = *FileSystem::stamp(file);
    testing::writeFile(file, "the picture written since then, longer");
    EXPECT_EQ(GitBlobHash::ofFile(file, 1000, false, seen).fault, Fault::changed);
    EXPECT_EQ(GitBlobHash::ofFile(file, 10, false).fault, Fault::tooLarge);
    EXPECT_EQ(GitBlobHash::ofFile(folder / "missing.png", 1000, false).fault, Fault::missing);
    ASSERT_EQ(::mkfifo((folder / "fifo.png").c_str(), 0600), 0);
    EXPECT_EQ(GitBlobHash::ofFile(folder / "fifo.png", 1000, false).fault, Fault::notRegularFile);
    fs::create_symlink(file, folder / "link.png");
    EXPECT_EQ(GitBlobHash::ofFile(folder / "link.png", 1000, false).fault, Fault::notRegularFile);
}

} // namespace
} // namespace plumet
