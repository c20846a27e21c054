/*
 * Checks the order in which `AITools::find` looks for a provider's program. It tries the saved
 * setting first, then the absolute PATH entries in order, then fixed folders under home, and
 * lastly the newest versioned claude-code folder. A candidate only counts if it is an executable
 * file. `FakeAIWorld` supplies the folders, settings and environment the finder reads. `toolAt`
 * writes small executable scripts into them.
 */
#include "AI/AITools.hpp"

#include "Support/FakeAITools.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using testing::FakeAIWorld;

// A fake tool at `path` that only says where it is.
fs::path toolAt(const fs::path &path, fs::perms permissions = fs::perms::owner_all) {
    // The script just prints its own path; the finder never runs it, it only checks the file.
    testing::writeFile(path, "#!/bin/sh\necho " + path.string() + "\n");
    // The default owner_all makes the file executable; callers pass narrower bits for a file that
    // must be passed over.
    fs::permissions(path, permissions);
    return path;
}

TEST(AIToolFinder, SavedPathWinsWhenItIsAnExecutableFile) {
    FakeAIWorld world;
    auto onPath = toolAt(world.bin() / "claude");
    auto saved = toolAt(world.root() / "saved/claude");
    world.saveSetting("plumet.claude.path", saved.string());
    EXPECT_EQ(AITools::find(AIProvider::claude), saved.string());

    // Dropping the execute bit makes the saved path lose to the copy in `world.bin()`, which the
    // finder reaches through PATH.
    fs::permissions(saved, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(AITools::find(AIProvider::claude), onPath.string()) << "not executable";

    world.saveSetting("plumet.claude.path", (world.root() / "nowhere/claude").string());
    EXPECT_EQ(AITools::find(AIProvider::claude), onPath.string()) << "missing";

    auto savedCodex = toolAt(world.root() / "saved/codex-latest");
    world.saveSetting("plumet.chatgpt.path", savedCodex.string());
    // A saved path need not be named after the tool.
    EXPECT_EQ(AITools::find(AIProvider::chatgpt), savedCodex.string()) << "any file name";
}

TEST(AIToolFinder, SearchesPathInOrderSkippingFoldersThatCannotServe) {
    FakeAIWorld world;
    fs::create_directories(world.root() / "first/codex"); // a folder, not a program
    toolAt(world.root() / "second/codex", fs::perms::owner_read);
    auto third = toolAt(world.root() / "third/codex");
    toolAt(world.root() / "fourth/codex");
    // Empty entries sit at both ends of PATH. The "first" entry holds a folder and the "second" a
    // file that cannot be run, so "third" wins over "fourth".
    world.environment().set("PATH", "::" + (world.root() / "first").string() + ":" +
                                        (world.root() / "second").string() + ":" +
                                        (world.root() / "third").string() + ":" +
                                        (world.root() / "fourth").string() + ":");
    EXPECT_EQ(AITools::find(AIProvider::chatgpt), third.string());
}

TEST(AIToolFinder, RelativePathEntriesAreNeverSearched) {
    // Skipped because the fallback places could find a program outside the fake world and so hide
    // the expected nullopt.
    if (testing::realAIToolInstalled())
        GTEST_SKIP() << "a real AI tool is installed";
    FakeAIWorld world;
    toolAt(world.root() / "claude");
    toolAt(world.root() / "bin2/claude");
    auto previous = fs::current_path();
    fs::current_path(world.root());
    // Both "." and "bin2" hold a claude script, yet relative entries are ignored, so nothing is
    // found.
    world.environment().set("PATH", ".:bin2:");
    auto found = AITools::find(AIProvider::claude);
    // The working folder is restored before the check so that later tests do not run inside the
    // fake root.
    fs::current_path(previous);
    EXPECT_EQ(found, std::nullopt);
}

TEST(AIToolFinder, FixedPlacesUnderTheHomeFolderInOrder) {
    if (testing::realAIToolInstalled())
        GTEST_SKIP() << "a real AI tool is installed";
    FakeAIWorld world;
    world.environment().set("PATH", "");
    EXPECT_EQ(AITools::find(AIProvider::claude), std::nullopt);

    // Each place added is earlier in the search order than the ones before it, so it takes over:
    // home/bin, then .volta/bin, then .local/bin.
    auto sixth = toolAt(world.home() / "bin/claude");
    EXPECT_EQ(AITools::find(AIProvider::claude), sixth.string());
    auto fifth = toolAt(world.home() / ".volta/bin/claude");
    EXPECT_EQ(AITools::find(AIProvider::claude), fifth.string());
    auto first = toolAt(world.home() / ".local/bin/claude");
    EXPECT_EQ(AITools::find(AIProvider::claude), first.string());

    // With PATH unset, the home places are still searched; a claude script never answers for the
    // chatgpt provider's codex.
    world.environment().unset("PATH");
    EXPECT_EQ(AITools::find(AIProvider::claude), first.string()) << "no PATH at all";
    EXPECT_EQ(AITools::find(AIProvider::chatgpt), std::nullopt) << "one tool is not the other";
}

TEST(AIToolFinder, ClaudeOfTheNewestInstalledVersion) {
    if (testing::realAIToolInstalled())
        GTEST_SKIP() << "a real AI tool is installed";
    FakeAIWorld world;
    // Versions compare by number: 2.1.10 beats 2.1.9, which a text sort would put last, and 2.1.11
    // holds no program, so it is passed over.
    auto versions = world.home() / "Library/Application Support/Claude/claude-code";
    toolAt(versions / "2.1.9/build/claude.app/Contents/MacOS/claude");
    auto newest = toolAt(versions / "2.1.10/build/claude.app/Contents/MacOS/claude");
    fs::create_directories(versions / "2.1.11/empty");
    EXPECT_EQ(AITools::find(AIProvider::claude), newest.string());
}

} // namespace
} // namespace plumet
