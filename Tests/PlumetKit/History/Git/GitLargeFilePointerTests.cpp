#include "History/Git/GitLargeFilePointer.hpp"
#include "Platform/FileSystem.hpp"
#include "Platform/Hash.hpp"

#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace plumet {
namespace {

namespace fs = std::filesystem;

const std::string oid = Hash::sha256Hex("the whole picture");
const std::string version = "version https://git-lfs.github.com/spec/v1\n";

// Only the exact three lines git-lfs writes read as a pointer: anything
// else a picture's small blob may hold is taken as the picture itself.
TEST(GitLargeFilePointer, ReadsOnlyThePointerFormat) {
    struct Case {
        std::string text;
        std::optional<GitLargeFilePointer> read;
    };
    const std::vector<Case> cases = {
        {version + "oid sha256:" + oid + "\nsize 17\n", GitLargeFilePointer{oid, 17}},
        {version + "oid sha256:" + oid + "\nsize 0\n", GitLargeFilePointer{oid, 0}},
        {version + "oid sha256:" + oid + "\nsize 18446744073709551615\n",
         GitLargeFilePointer{oid, 18446744073709551615ull}},
        {version + "oid sha256:" + oid + "\nsize 18446744073709551616\n", std::nullopt},
        {version + "oid sha256:" + oid + "\nsize 17", std::nullopt},
        {version + "oid sha256:" + oid + "\nsize 17\n\n", std::nullopt},
        {version + "oid sha256:" + oid + "\nsize 017\n", std::nullopt},
        {version + "oid sha256:" + oid + "\nsize +17\n", std::nullopt},
        {version + "oid sha256:" + oid + "\nsize -17\n", std::nullopt},
        {version + "oid sha256:" + oid + "\nsize \n", std::nullopt},
        {version + "oid sha256:" + oid + "\nsize 17 \n", std::nullopt},
        {version + "oid sha256:" + oid + "\r\nsize 17\n", std::nullopt},
        {version + "oid sha256:" + oid.substr(1) + "\nsize 17\n", std::nullopt},
        {version + "oid sha256:" + oid + "0\nsize 17\n", std::nullopt},
        {version + "oid sha256:" + std::string(64, 'A') + "\nsize 17\n", std::nullopt},
        {version + "oid sha1:" + oid.substr(0, 40) + "\nsize 17\n", std::nullopt},
        {version + "size 17\noid sha256:" + oid + "\n", std::nullopt},
        {"version https://git-lfs.github.com/spec/v2\noid sha256:" + oid + "\nsize 17\n",
         std::nullopt},
        {"oid sha256:" + oid + "\nsize 17\n", std::nullopt},
        {version + "ext-0-foo sha256:" + oid + "\noid sha256:" + oid + "\nsize 17\n", std::nullopt},
        {"", std::nullopt},
        {"the whole picture", std::nullopt},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.text);
        EXPECT_EQ(GitLargeFilePointer::parse(each.text), each.read);
        if (each.read) {
            EXPECT_TRUE(GitLargeFilePointer::mayHoldOne(each.text.size()));
        }
    }
    // The shortest and the longest pointer bound the blobs a step reads.
    const std::string shortest = version + "oid sha256:" + oid + "\nsize 0\n";
    const std::string longest = version + "oid sha256:" + oid + "\nsize 18446744073709551615\n";
    EXPECT_FALSE(GitLargeFilePointer::mayHoldOne(shortest.size() - 1));
    EXPECT_TRUE(GitLargeFilePointer::mayHoldOne(shortest.size()));
    EXPECT_TRUE(GitLargeFilePointer::mayHoldOne(longest.size()));
    EXPECT_FALSE(GitLargeFilePointer::mayHoldOne(longest.size() + 1));
}

// A file stands for a pointer only with its size and SHA-256, and, when
// asked, only as the read that judged it found it.
TEST(GitLargeFilePointer, StandsForTheFileItNames) {
    testing::TemporaryFolder folder;
    const fs::path picture = folder / "picture.jpg";
    testing::writeFile(picture, "the whole picture");
    const GitLargeFilePointer pointer{oid, 17};

    EXPECT_TRUE(pointer.standsFor(picture));
    EXPECT_TRUE(pointer.standsFor(picture, FileSystem::look(picture)->stamp));
    FileStamp other = FileSystem::look(picture)->stamp;
    other.modified += 1;
    EXPECT_FALSE(pointer.standsFor(picture, other));
    EXPECT_FALSE((GitLargeFilePointer{oid, 16}).standsFor(picture));
    EXPECT_FALSE((GitLargeFilePointer{oid, 18}).standsFor(picture));
    EXPECT_FALSE((GitLargeFilePointer{Hash::sha256Hex("another picture"), 17}).standsFor(picture));
    testing::writeFile(picture, "the whole pictur!");
    EXPECT_FALSE(pointer.standsFor(picture));
    EXPECT_FALSE(pointer.standsFor(folder / "none.jpg"));
    EXPECT_FALSE(pointer.standsFor(folder.path()));
}

// Only a regular file, opened without following a link, stands for a
// pointer: one that lies about a picture's size never has a step read a
// FIFO (which would wait for a writer), a device, or a file a link leads to.
TEST(GitLargeFilePointer, StandsForNothingButARegularFile) {
    testing::TemporaryFolder folder;
    testing::writeFile(folder / "picture.jpg", "the whole picture");
    fs::create_symlink(folder / "picture.jpg", folder / "link.jpg");
    ASSERT_EQ(::mkfifo((folder / "fifo.jpg").c_str(), 0600), 0);
    const GitLargeFilePointer pointer{oid, 17};
    const GitLargeFilePointer endless{Hash::sha256Hex(""), UINT64_MAX};
    ASSERT_TRUE(pointer.standsFor(folder / "picture.jpg"));
    for (const fs::path &path :
         {folder / "link.jpg", folder / "fifo.jpg", fs::path("/dev/zero"), fs::path("/dev/null")}) {
        SCOPED_TRACE(path.string());
        EXPECT_FALSE(pointer.standsFor(path));
        EXPECT_FALSE(endless.standsFor(path));
    }
}

} // namespace
} // namespace plumet
