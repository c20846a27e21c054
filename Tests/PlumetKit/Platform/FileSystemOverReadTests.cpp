// A writer that read a file replaces or removes it only while it still holds
// what was read: another program's write (an editor's save in place or by a
// rename, a removal, a new file) at the last moment before is never lost. On
// a file system that can exchange two names the check is made in the same
// step; on one that can only rename, the writer's last look makes it.
#include "Platform/CrashPoint.hpp"
#include "Platform/FileSystem.hpp"

#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <system_error>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using FileSystem::Refusal;

// What another program does to the file at the last moment.
enum class Meanwhile { nothing, writesInPlace, savesByRename, removes, makesIt };

void act(Meanwhile meanwhile, const fs::path &file) {
    switch (meanwhile) {
    case Meanwhile::nothing:
        return;
    case Meanwhile::writesInPlace:
    case Meanwhile::makesIt:
        testing::writeFile(file, "theirs");
        return;
    case Meanwhile::savesByRename:
        testing::writeFile(file.string() + ".saving", "theirs");
        fs::rename(file.string() + ".saving", file);
        return;
    case Meanwhile::removes:
        fs::remove(file);
        return;
    }
}

// The file's bytes as a writer reads them, through a link; absent when
// there is none.
std::optional<std::string> readThrough(const fs::path &file) {
    if (!fs::exists(file))
        return std::nullopt;
    return testing::readFile(file);
}

std::set<std::string> namesIn(const fs::path &folder) {
    std::set<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

struct Case {
    const char *name;
    std::optional<std::string> read; // what the writer read; absent: no file
    bool linked;                     // the file is a link to one elsewhere
    Meanwhile meanwhile;
    bool refused;
};

const Case cases[] = {
    {"the file as read", "ours before", false, Meanwhile::nothing, false},
    {"written in place", "ours before", false, Meanwhile::writesInPlace, true},
    {"saved by a rename", "ours before", false, Meanwhile::savesByRename, true},
    {"removed", "ours before", false, Meanwhile::removes, true},
    {"no file, as read", std::nullopt, false, Meanwhile::nothing, false},
    {"no file read, one made", std::nullopt, false, Meanwhile::makesIt, true},
    {"a link read through", "ours before", true, Meanwhile::nothing, false},
    {"a link, its file written", "ours before", true, Meanwhile::writesInPlace, true},
};

using Change =
    std::function<void(const fs::path &file, const std::optional<std::string> &read,
                       const fs::path &temporaries, const std::function<void()> &lastLook)>;

// Runs `change` on the file as each case sets it up, on both kinds of file
// system, and checks what it left: `after` when it went through, otherwise
// the other program's file, and never a temporary file. A removal is made
// only of a file that was read.
void forEveryCase(const Change &change, const std::optional<std::string> &after, bool removal) {
    for (bool renameOnly : {false, true}) {
        for (const Case &c : cases) {
            if (removal && !c.read)
                continue;
            SCOPED_TRACE(std::string(c.name) + (renameOnly ? ", rename only" : ""));
            testing::TemporaryFolder folder;
            const fs::path file = folder / "pages" / "p01.yaml";
            const fs::path elsewhere = folder / "elsewhere" / "p01.yaml";
            fs::create_directories(file.parent_path());
            fs::create_directories(folder / "private");
            if (c.read) {
                testing::writeFile(c.linked ? elsewhere : file, *c.read);
                if (c.linked)
                    fs::create_symlink(elsewhere, file);
            }
            const fs::path written = c.linked ? elsewhere : file;
            bool looked = false;
            auto lastLook = [&] {
                looked = true;
                if (readThrough(file) != c.read)
                    throw std::system_error(FileSystem::errorCode(Refusal::changedSince));
            };
            CrashPoint::setHook([&] { act(c.meanwhile, written); });
            FileSystem::setRenameOnly(renameOnly);
            std::error_code refused;
            try {
                change(file, c.read, folder / "private", lastLook);
            } catch (const std::system_error &error) {
                refused = error.code();
            }
            FileSystem::setRenameOnly(false);
            CrashPoint::setHook({});

            EXPECT_EQ(refused,
                      c.refused ? FileSystem::errorCode(Refusal::changedSince) : std::error_code())
                << refused.message();
            // Only a link, or a file system that cannot exchange or take a
            // free name, leaves the check to the last look.
            EXPECT_EQ(looked, renameOnly || c.linked) << "the last look";
            std::optional<std::string> theirs;
            if (c.meanwhile == Meanwhile::removes)
                theirs = std::nullopt;
            else if (c.meanwhile != Meanwhile::nothing)
                theirs = "theirs";
            if (c.refused) {
                EXPECT_EQ(readThrough(written), theirs);
            } else {
                EXPECT_EQ(readThrough(file), after);
            }
            if (!c.refused && c.linked) {
                EXPECT_FALSE(fs::is_symlink(file)) << "the link is replaced, not written through";
            }
            if (c.linked) {
                EXPECT_EQ(readThrough(elsewhere), c.refused ? theirs : c.read);
            }
            EXPECT_TRUE(namesIn(folder / "private").empty()) << "a temporary file is left";
            std::set<std::string> expected;
            if (fs::exists(fs::symlink_status(file)))
                expected.insert("p01.yaml");
            EXPECT_EQ(namesIn(file.parent_path()), expected) << "a temporary file is left";
        }
    }
}

TEST(FileSystemOverRead, AReplacementTakesThePlaceOnlyOfWhatWasRead) {
    forEveryCase(
        [](const fs::path &file, const std::optional<std::string> &read,
           const fs::path &temporaries, const std::function<void()> &lastLook) {
            FileSystem::ReplacementFile replacement(
                file, FileSystem::ReplacementFile::Target::asNamed, temporaries);
            replacement.write("ours after");
            replacement.commitOver(read, FileSystem::Durability::cached, lastLook);
        },
        "ours after", false);
}

TEST(FileSystemOverRead, AFileIsRemovedOnlyWhileItHoldsWhatWasRead) {
    forEveryCase(
        [](const fs::path &file, const std::optional<std::string> &read,
           const fs::path &temporaries, const std::function<void()> &lastLook) {
            FileSystem::removeOver(file, *read, temporaries, lastLook);
        },
        std::nullopt, true);
}

} // namespace
} // namespace plumet
