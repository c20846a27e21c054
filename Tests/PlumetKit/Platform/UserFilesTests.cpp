// The user's own small files: read only when a regular file no larger than
// asked stands there, never through a link nor waiting on a pipe; written
// whole, owner-only, in place of a file or link, its folders made
// owner-only, and never into what a link leads to.
#include "Base/UserFiles.hpp"

#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <sys/stat.h>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryFolder;

unsigned modeOf(const fs::path &path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 ? status.st_mode & 0777 : 01000;
}

TEST(UserFiles, WrittenWholeOwnerOnlyInFoldersMadeOwnerOnly) {
    TemporaryFolder folder;
    fs::path file = folder / "state/talewick/chats/one.json";
    ASSERT_TRUE(UserFiles::write(file, "first"));
    EXPECT_EQ(UserFiles::read(file, 100), "first");
    EXPECT_EQ(modeOf(file), 0600u);
    for (const fs::path &made : {folder / "state", folder / "state/talewick", file.parent_path()})
        EXPECT_EQ(modeOf(made), 0700u) << made;

    // Written again: in place of the file, nothing left beside it.
    ::chmod(file.c_str(), 0644);
    ASSERT_TRUE(UserFiles::write(file, "second, longer"));
    EXPECT_EQ(UserFiles::read(file, 100), "second, longer");
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(testing::everyEntry(file.parent_path()).size(), 1u);
}

// What stands at the path instead of a regular file of at most the limit.
TEST(UserFiles, ReadsNothingButARegularFileWithinTheLimit) {
    struct Case {
        const char *name;
        std::function<void(const fs::path &file, const fs::path &elsewhere)> make;
        std::optional<std::string> read;
        bool writes;
    };
    const Case cases[] = {
        {"a file of the limit",
         [](const fs::path &file, const fs::path &) { testing::writeFile(file, "12345678"); },
         "12345678", true},
        {"an empty file",
         [](const fs::path &file, const fs::path &) { testing::writeFile(file, ""); }, "", true},
        {"a byte over the limit",
         [](const fs::path &file, const fs::path &) { testing::writeFile(file, "123456789"); },
         std::nullopt, true},
        {"nothing", [](const fs::path &, const fs::path &) {}, std::nullopt, true},
        {"a pipe", [](const fs::path &file, const fs::path &) { ::mkfifo(file.c_str(), 0600); },
         std::nullopt, true},
        {"a link to a file",
         [](const fs::path &file, const fs::path &elsewhere) {
             testing::writeFile(elsewhere / "target", "12345678");
             fs::create_symlink(elsewhere / "target", file);
         },
         std::nullopt, true},
        {"a folder", [](const fs::path &file, const fs::path &) { fs::create_directory(file); },
         std::nullopt, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder, elsewhere;
        fs::path file = folder / "kept.json";
        c.make(file, elsewhere.path());
        EXPECT_EQ(UserFiles::read(file, 8), c.read);

        const auto before = testing::everyEntry(elsewhere.path());
        EXPECT_EQ(UserFiles::write(file, "mine"), c.writes);
        EXPECT_EQ(UserFiles::read(file, 8),
                  c.writes ? std::optional<std::string>("mine") : std::nullopt);
        EXPECT_EQ(testing::everyEntry(elsewhere.path()), before) << "what a link led to stays";
    }
}

} // namespace
} // namespace plumet
