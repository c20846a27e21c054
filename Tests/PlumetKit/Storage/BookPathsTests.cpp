#include "Storage/BookPaths.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryFolder;
using testing::writeFile;

// A book folder with one picture inside, a secret next to the book, and links
// that point in and out of the book.
TEST(BookPaths, PictureFilesMustLieInsideTheBookFolder) {
    TemporaryFolder place;
    fs::path root = place / "book";
    fs::create_directories(root / "images");
    writeFile(root / "images" / "a.png", "picture");
    writeFile(place / "secret.png", "secret");
    fs::create_symlink(place / "secret.png", root / "images" / "out.png");
    fs::create_directory_symlink(place.path(), root / "images" / "up");
    fs::create_symlink(root / "images" / "a.png", root / "images" / "in.png");

    struct Case {
        const char *path;
        bool found;
    };
    const Case cases[] = {
        {"images/a.png", true},           {"images/./a.png", true},
        {"images/../images/a.png", true}, // climbs, but never above the folder
        {"images/in.png", true},          // a link that stays inside
        {"images/missing.png", false},    {"", false},
        {"../secret.png", false},         {"images/../../secret.png", false},
        {"images/out.png", false},       // a link out of the book
        {"images/up/secret.png", false}, // a folder link out of the book
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        auto file = BookPaths::pictureFile(root, c.path);
        ASSERT_EQ(file.has_value(), c.found);
        if (c.found) {
            EXPECT_EQ(*file, root / c.path);
        }
    }
    EXPECT_FALSE(BookPaths::pictureFile(root, (place / "secret.png").string()));
}

} // namespace
} // namespace plumet
