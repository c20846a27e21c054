#include "Storage/BookPaths.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include <unistd.h>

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

// What keeps a place of the book from being read is looked for inside the
// book only: a link that leads out of it (here one that loops, which no look
// through it gets past) is never looked through, and the place counts as
// no file, as every reader takes it. A folder this user may not look into
// is told, with the system's words, when the tests run as an ordinary user.
TEST(BookPaths, WhatKeepsAPlaceFromBeingReadIsLookedForInsideTheBookOnly) {
    TemporaryFolder place;
    fs::path root = place / "book";
    fs::create_directories(root / "images");
    fs::create_directories(root / "closed");
    writeFile(root / "images" / "a.png", "picture");
    writeFile(root / "closed" / "b.png", "picture");
    fs::create_directory_symlink(place / "loop", place / "loop");
    fs::create_directory_symlink(place / "loop", root / "images" / "out");
    fs::permissions(root / "closed", fs::perms::none);
    const bool ordinaryUser = ::geteuid() != 0;
    struct Case {
        const char *path;
        std::optional<BookPaths::Unreadable> told;
    };
    const Case cases[] = {
        {"images/a.png", std::nullopt},
        {"images/missing.png", std::nullopt},
        {"images/a.png/more.png", std::nullopt}, // a file where a folder should be
        {"images/out/a.png", std::nullopt},
        {"closed/b.png",
         ordinaryUser ? std::optional(BookPaths::Unreadable{"closed", true, "Permission denied"})
                      : std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(BookPaths::unreadable(root, c.path), c.told);
    }
    fs::permissions(root / "closed", fs::perms::owner_all);
}

} // namespace
} // namespace plumet
