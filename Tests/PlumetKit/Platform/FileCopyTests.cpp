// A copy into a folder never replaces what is there, and one that passes
// through a temporary folder takes its name only once it is whole.
#include "Platform/FileCopy.hpp"

#include "Platform/CrashPoint.hpp"
#include "Platform/FileSystem.hpp"

#include "Support/LongNames.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace plumet {
namespace {

namespace fs = std::filesystem;

TEST(FileCopy, ACopyIsNewAndLeavesNothingBehind) {
    for (bool throughTemporaries : {false, true}) {
        SCOPED_TRACE(throughTemporaries ? "through a temporary folder" : "in place");
        testing::TemporaryFolder folder;
        fs::path temporaries = folder / "temporaries";
        fs::create_directories(temporaries);
        std::optional<fs::path> through;
        if (throughTemporaries)
            through = temporaries;
        std::string picture(200000, 'p');
        testing::writeFile(folder / "picture.jpg", picture);
        testing::writeFile(folder / "images/taken.jpg", "the author's");
        fs::create_directories(folder / "images");

        EXPECT_EQ(FileCopy::copyNew(folder / "picture.jpg", folder / "images/new.jpg", through),
                  FileCopy::Outcome::copied);
        EXPECT_EQ(testing::readFile(folder / "images/new.jpg"), picture);
        EXPECT_EQ(FileCopy::copyNew(folder / "picture.jpg", folder / "images/taken.jpg", through),
                  FileCopy::Outcome::targetTaken);
        EXPECT_EQ(testing::readFile(folder / "images/taken.jpg"), "the author's");
        fs::create_symlink(folder / "nowhere", folder / "images/link.jpg");
        EXPECT_EQ(FileCopy::copyNew(folder / "picture.jpg", folder / "images/link.jpg", through),
                  FileCopy::Outcome::targetTaken);
        EXPECT_FALSE(fs::exists(folder / "nowhere"));
        EXPECT_EQ(FileCopy::copyNew(folder / "images", folder / "images/folder.jpg", through),
                  FileCopy::Outcome::notRegular);
        EXPECT_TRUE(fs::is_empty(temporaries));
    }
}

// A copy of the longest name a folder allows passes through a temporary
// folder as any other.
TEST(FileCopy, ACopyOfTheLongestNameGoesThroughATemporaryFolder) {
    testing::TemporaryFolder folder;
    const fs::path temporaries = folder / "temporaries";
    fs::create_directories(temporaries);
    fs::create_directories(folder / "images");
    testing::writeFile(folder / "picture.jpg", "a picture");
    for (const std::string &name : testing::longNames()) {
        SCOPED_TRACE(std::to_string(name.size()) + " bytes");
        EXPECT_EQ(FileCopy::copyNew(folder / "picture.jpg", folder / "images" / name, temporaries),
                  FileCopy::Outcome::copied);
        EXPECT_EQ(testing::readFile(folder / "images" / name), "a picture");
    }
    EXPECT_TRUE(fs::is_empty(temporaries));
}

// Another step's clean-up of what killed writers left, in the last moment
// before the copy takes its name, leaves the copy's temporary file be: the
// copy is made, whole, with the permissions a new file gets.
TEST(FileCopy, ACopyIsNoLeftoverUntilItHasItsName) {
    testing::TemporaryFolder folder;
    const fs::path temporaries = folder / "temporaries";
    fs::create_directories(temporaries);
    fs::create_directories(folder / "images");
    const std::string picture(200000, 'p');
    testing::writeFile(folder / "picture.jpg", picture);
    CrashPoint::setHook([&] {
        FileSystem::removeLeftoverReplacements(temporaries, [](std::string_view) { return true; });
    });
    FileCopy::Outcome outcome =
        FileCopy::copyNew(folder / "picture.jpg", folder / "images/new.jpg", temporaries);
    CrashPoint::setHook({});
    EXPECT_EQ(outcome, FileCopy::Outcome::copied);
    EXPECT_EQ(testing::readFile(folder / "images/new.jpg"), picture);
    EXPECT_EQ(fs::status(folder / "images/new.jpg").permissions() & fs::perms::all,
              static_cast<fs::perms>(FileSystem::usualMode(0666)));
    EXPECT_TRUE(fs::is_empty(temporaries));
}

} // namespace
} // namespace plumet
