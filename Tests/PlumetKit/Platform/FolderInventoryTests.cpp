#include "Platform/FolderInventory.hpp"

#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::TemporaryFolder;
using testing::writeFile;

// Everything below a folder, links as themselves: each path with what it is
// (a file's bytes, a link's target, or "folder").
std::map<std::string, std::string> tree(const fs::path &root) {
    std::map<std::string, std::string> entries;
    for (const auto &entry : fs::recursive_directory_iterator(root)) {
        std::string path = entry.path().lexically_relative(root).string();
        if (entry.is_symlink())
            entries[path] = "link to " + fs::read_symlink(entry.path()).string();
        else if (entry.is_directory())
            entries[path] = "folder";
        else
            entries[path] = readFile(entry.path());
    }
    return entries;
}

// What was there stays, rewritten or not; what came since goes, folders with
// all they hold and links as themselves, never what a link leads to; a
// folder kept whole keeps what came into it.
TEST(FolderInventory, RemovesWhatCameAfterAndNothingThatWasThere) {
    TemporaryFolder place;
    const fs::path folder = place / "folder";
    const fs::path outside = place / "outside";
    writeFile(outside / "theirs.txt", "theirs");
    writeFile(folder / "kept.txt", "kept");
    writeFile(folder / "sub" / "old.txt", "old");
    writeFile(folder / "whole" / "inside.txt", "inside");
    fs::create_directories(folder / "empty");
    fs::create_directory_symlink(outside, folder / "link");
    auto inventory = FolderInventory::of(folder, {"whole"});

    writeFile(folder / "kept.txt", "rewritten");
    writeFile(folder / "new.txt", "new");
    writeFile(folder / "sub" / "new.txt", "new");
    writeFile(folder / "sub" / "made" / "deep" / "file.txt", "deep");
    writeFile(folder / "whole" / "added.txt", "added");
    writeFile(folder / "empty" / "added.txt", "added");
    writeFile(folder / "link" / "through.txt", "written through the link");
    fs::create_directory_symlink(outside, folder / "sub" / "new link");
    fs::create_directory_symlink(outside, folder / "made link");
    inventory.removeAdded();

    EXPECT_EQ(tree(folder), (std::map<std::string, std::string>{
                                {"empty", "folder"},
                                {"kept.txt", "rewritten"},
                                {"link", "link to " + outside.string()},
                                {"sub", "folder"},
                                {"sub/old.txt", "old"},
                                {"whole", "folder"},
                                {"whole/added.txt", "added"},
                                {"whole/inside.txt", "inside"},
                            }));
    EXPECT_EQ(tree(outside), (std::map<std::string, std::string>{
                                 {"theirs.txt", "theirs"},
                                 {"through.txt", "written through the link"},
                             }));
}

// A folder that was missing held nothing: all it holds later is removed,
// the folder itself stays.
TEST(FolderInventory, AFolderThatWasMissingIsEmptiedLater) {
    TemporaryFolder place;
    auto inventory = FolderInventory::of(place / "book");
    writeFile(place / "book" / ".git" / "HEAD", "ref: refs/heads/main\n");
    writeFile(place / "book" / "images" / "p01.png", "picture");
    inventory.removeAdded();
    EXPECT_TRUE(fs::is_directory(place / "book"));
    EXPECT_TRUE(fs::is_empty(place / "book"));
}

} // namespace
} // namespace plumet
