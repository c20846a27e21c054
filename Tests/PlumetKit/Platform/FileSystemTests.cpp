#include "Platform/CrashPoint.hpp"
#include "Platform/FileSystem.hpp"
#include "Platform/Process.hpp"

#include "Support/FullDisk.hpp"
#include "Support/LongNames.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plumet {
namespace {

namespace fs = std::filesystem;

mode_t modeOf(const fs::path &path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

TEST(FileSystem, WriteAtomicallyReplacesAndKeepsPermissions) {
    testing::TemporaryFolder folder;
    auto file = folder / "page.yaml";
    mode_t mask = ::umask(022);
    FileSystem::writeAtomically(file, "first");
    EXPECT_EQ(modeOf(file), 0644u);
    ::chmod(file.c_str(), 0640);
    FileSystem::writeAtomically(file, "second", FileSystem::Durability::synced);
    ::umask(mask);
    EXPECT_EQ(testing::readFile(file), "second");
    EXPECT_EQ(modeOf(file), 0640u);

    EXPECT_THROW(FileSystem::writeAtomically(folder / "missing/page.yaml", "x"), std::system_error);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto &entry : fs::directory_iterator(folder.path()))
        ++entries;
    EXPECT_EQ(entries, 1u) << "no temporary file is left behind";
}

TEST(FileSystem, ReadsOnlyRegularFiles) {
    testing::TemporaryFolder folder;
    testing::writeFile(folder / "a.txt", std::string("a\0b", 3));
    fs::create_symlink(folder / "a.txt", folder / "link.txt");
    EXPECT_EQ(FileSystem::readRegularFile(folder / "a.txt"), std::string("a\0b", 3));
    EXPECT_EQ(FileSystem::readRegularFile(folder / "link.txt"), std::nullopt);
    EXPECT_EQ(FileSystem::readRegularFile(folder.path()), std::nullopt);
    EXPECT_EQ(FileSystem::readRegularFile(folder / "missing"), std::nullopt);
    // A FIFO would wait for a writer for ever, a device may never end.
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    EXPECT_EQ(FileSystem::readRegularFile(folder / "fifo"), std::nullopt);
    EXPECT_EQ(FileSystem::readRegularFile("/dev/zero"), std::nullopt);
}

TEST(FileSystem, ReadsTheEndOfARegularFile) {
    testing::TemporaryFolder folder;
    testing::writeFile(folder / "log", "first line\nsecond line\n");
    fs::create_symlink(folder / "log", folder / "link");
    EXPECT_EQ(FileSystem::readRegularFileEnd(folder / "log", 12), "second line\n");
    EXPECT_EQ(FileSystem::readRegularFileEnd(folder / "log", 1000), "first line\nsecond line\n");
    EXPECT_EQ(FileSystem::readRegularFileEnd(folder / "log", 0), "");
    EXPECT_EQ(FileSystem::readRegularFileEnd(folder / "link", 12), std::nullopt);
    EXPECT_EQ(FileSystem::readRegularFileEnd(folder / "missing", 12), std::nullopt);
}

// A reader with a limit reads no further, however large the file says it is
// (a sparse file of gigabytes takes no room and no time to make).
TEST(FileSystem, ReadsTheStartOfARegularFileUpToALimit) {
    testing::TemporaryFolder folder;
    fs::path note = folder / "note";
    testing::writeFile(note, "first line\nsecond line\n");
    const std::pair<std::size_t, std::optional<std::string>> limits[] = {
        {11, "first line\n"}, {1000, "first line\nsecond line\n"}, {0, ""}};
    for (const auto &[limit, start] : limits)
        EXPECT_EQ(FileSystem::readRegularFileStart(note, limit), start) << limit;
    fs::create_symlink(note, folder / "link");
    for (const char *none : {"link", "missing"})
        EXPECT_EQ(FileSystem::readRegularFileStart(folder / none, 12), std::nullopt) << none;
    fs::resize_file(note, std::uintmax_t(3) << 30);
    auto start = FileSystem::readRegularFileStart(note, 70000);
    ASSERT_TRUE(start);
    EXPECT_EQ(start->size(), 70000u);
    EXPECT_TRUE(start->starts_with("first line\n"));
}

// The writers of a book hold its folder's lock: a lock taken in another
// thread of this process, or by another process, waits until it is let go,
// and nothing is written into the folder.
// A stamp is proof of a file only when it is older than the moment it was
// read by more than its file system's time step: the clock that moment is
// read by must never be ahead of the dates the file system gives the files
// written after it, but by less than that step.
TEST(FileSystem, FilesWrittenAfterTheStampClockIsReadAreDatedNoEarlier) {
    testing::TemporaryFolder folder;
    const auto file = folder / "page.yaml";
    for (int round = 0; round < 200; ++round) {
        long long before = FileSystem::stampClock();
        testing::writeFile(file, "round " + std::to_string(round % 10) + "\n");
        auto stamp = FileSystem::stamp(file);
        ASSERT_TRUE(stamp);
        // Whole seconds, on a file system that keeps no fractions (FAT's
        // two at most); otherwise the date itself.
        long long step = stamp->modified % 1'000'000'000 == 0 ? 2'000'000'000 : 1;
        ASSERT_GT(stamp->modified + step, before) << "round " << round;
        ASSERT_GT(stamp->changed + step, before) << "round " << round;
    }
}

TEST(FileSystem, AFolderLockExcludesOtherThreadsAndProcesses) {
    testing::TemporaryFolder folder;
    auto othersCanLock = [&] {
        ProcessRequest request;
        request.program = "/usr/bin/flock";
        request.arguments = {"--nonblock", folder.path().string(), "true"};
        return Process::run(request).succeeded();
    };
    std::atomic<bool> secondHeld{false};
    std::thread second;
    {
        FileSystem::FolderLock first(folder.path());
        EXPECT_FALSE(othersCanLock());
        second = std::thread([&] {
            FileSystem::FolderLock again(folder.path());
            secondHeld = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_FALSE(secondHeld) << "the second lock waits for the first";
    }
    second.join();
    EXPECT_TRUE(secondHeld);
    EXPECT_TRUE(othersCanLock());
    EXPECT_TRUE(fs::is_empty(folder.path()));
    EXPECT_THROW(FileSystem::FolderLock(folder / "missing"), std::system_error);
}

// A new file gets exactly its mode whatever the umask, and nothing already
// at its place (a file, a link to somebody else's file) is written through.
TEST(FileSystem, CreateNewFileIsExclusive) {
    testing::TemporaryFolder folder;
    mode_t mask = ::umask(077);
    FileSystem::createNewFile(folder / "script.sh", "#!/bin/sh\n", 0700);
    FileSystem::createNewFile(folder / "shared.txt", "x", 0644);
    ::umask(mask);
    EXPECT_EQ(testing::readFile(folder / "script.sh"), "#!/bin/sh\n");
    EXPECT_EQ(modeOf(folder / "script.sh"), 0700u);
    EXPECT_EQ(modeOf(folder / "shared.txt"), 0644u);

    testing::writeFile(folder / "theirs.txt", "theirs");
    fs::create_symlink(folder / "theirs.txt", folder / "link.sh");
    fs::create_symlink(folder / "nowhere", folder / "dangling.sh");
    for (const char *name : {"script.sh", "link.sh", "dangling.sh"})
        EXPECT_THROW(FileSystem::createNewFile(folder / name, "mine", 0700), std::system_error)
            << name;
    EXPECT_EQ(testing::readFile(folder / "theirs.txt"), "theirs");
    EXPECT_FALSE(fs::exists(folder / "nowhere"));
    EXPECT_EQ(testing::readFile(folder / "script.sh"), "#!/bin/sh\n");
}

// What killed replacements left beside their target goes with the next one;
// a live replacement's temporary file, held by its lock, stays, as does
// anything not named as a leftover, a folder named like one (a tree is never
// removed: a file system may be mounted below it), and a FIFO named like
// one, which is never opened.
TEST(FileSystem, LeftoversOfKilledReplacementsGoAndLiveOnesStay) {
    testing::TemporaryFolder folder;
    const std::string name = "book.pdf";
    auto names = [&] {
        std::set<std::string> found;
        for (const auto &entry : fs::directory_iterator(folder.path()))
            found.insert(entry.path().filename().string());
        return found;
    };
    testing::writeFile(folder / (name + ".tmp-0123abcd"), "a killed replacement's file");
    testing::writeFile(folder / (name + ".tmp-4567cdef") / "page-01.png", "a folder's");
    testing::writeFile(folder / (name + ".tmp-notes"), "the author's");
    testing::writeFile(folder / ("other" + name + ".tmp-89abcdef"), "another target's");
    ASSERT_EQ(::mkfifo((folder / (name + ".tmp-fedcba98")).c_str(), 0600), 0);
    const std::set<std::string> made = names();

    FileSystem::ReplacementFile live(folder / name,
                                     FileSystem::ReplacementFile::Target::regularFile);
    std::set<std::string> kept{name + ".tmp-4567cdef", name + ".tmp-notes",
                               "other" + name + ".tmp-89abcdef", name + ".tmp-fedcba98"};
    for (const std::string &entry : names())
        if (!made.contains(entry))
            kept.insert(entry); // the live replacement's
    ASSERT_EQ(kept.size(), 5u);

    FileSystem::removeLeftoverReplacements(folder / name);
    EXPECT_EQ(names(), kept);
}

// A file goes only when no process has it open: one still open for writing
// (by a descriptor of this process, as another program's would be) or for
// reading stays, and so does anything that is no regular file, which is
// never opened; a link goes nowhere near the file it leads to.
TEST(FileSystem, AFileNoProcessHasOpenGoesAndNoOther) {
    testing::TemporaryFolder folder;
    testing::writeFile(folder / "closed", "left");
    testing::writeFile(folder / "written", "being written");
    testing::writeFile(folder / "read", "being read");
    testing::writeFile(folder / "folder" / "inside", "a folder's");
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    fs::create_symlink(folder / "closed", folder / "link");
    const int writer = ::open((folder / "written").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    const int reader = ::open((folder / "read").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_GE(reader, 0);

    const std::map<std::string, bool> removed = {{"written", false}, {"read", false},
                                                 {"folder", false},  {"fifo", false},
                                                 {"link", false},    {"closed", true}};
    for (const auto &[name, goes] : removed) {
        SCOPED_TRACE(name);
        EXPECT_EQ(FileSystem::removeUnopened(folder / name), goes);
        EXPECT_EQ(fs::exists(fs::symlink_status(folder / name)), !goes);
    }
    ::close(writer);
    ::close(reader);
    EXPECT_TRUE(FileSystem::removeUnopened(folder / "written"));
}

// Leftovers named as this version names its temporary files go whatever
// file they were to become; anything else of a like name stays.
TEST(FileSystem, LeftoversOfKilledReplacementsGoWhateverTheyWereToBecome) {
    testing::TemporaryFolder folder;
    const fs::path target = folder / "book.pdf";
    const fs::path killed = FileSystem::temporaryPath(folder.path());
    EXPECT_TRUE(FileSystem::isTemporaryName(killed.filename().string())) << killed;
    EXPECT_NE(killed, FileSystem::temporaryPath(folder.path()));
    testing::writeFile(killed, "a killed replacement's file");
    testing::writeFile(folder / ".plumet.tmp-notes", "the author's");
    testing::writeFile(folder / ".plumet.tmp-89abcdef0", "the author's too");
    testing::writeFile(folder / ".plumet.tmp-4567cdef" / "page-01.png", "a folder's");
    FileSystem::ReplacementFile live(target, FileSystem::ReplacementFile::Target::regularFile);

    std::set<std::string> before;
    for (const auto &entry : fs::directory_iterator(folder.path()))
        before.insert(entry.path().filename().string());
    FileSystem::removeLeftoverReplacements(target);
    std::set<std::string> after;
    for (const auto &entry : fs::directory_iterator(folder.path()))
        after.insert(entry.path().filename().string());
    before.erase(killed.filename().string());
    EXPECT_EQ(after, before) << "only the killed replacement's file went";
    EXPECT_EQ(after.size(), 4u) << "the live replacement's file stays";
}

// A file whose name takes all the room a name has is written, replaced (its
// permissions kept, and only while it holds what was read) and removed,
// its temporary file beside it or in a temporary folder, on a file system
// that can exchange names and on one that can only rename.
TEST(FileSystem, AFileOfTheLongestNameIsWrittenReplacedAndRemoved) {
    for (bool renameOnly : {false, true}) {
        for (bool aside : {false, true}) {
            SCOPED_TRACE(std::string(renameOnly ? "rename only" : "names exchanged") +
                         (aside ? ", in a temporary folder" : ", beside it"));
            FileSystem::setRenameOnly(renameOnly);
            testing::TemporaryFolder folder;
            const fs::path temporaries = folder / "temporaries";
            fs::create_directories(temporaries);
            std::optional<fs::path> through;
            if (aside)
                through = temporaries;
            for (const std::string &name : testing::longNames()) {
                SCOPED_TRACE(std::to_string(name.size()) + " bytes");
                const fs::path file = folder / name;
                FileSystem::writeAtomically(file, "first", FileSystem::Durability::cached, through);
                EXPECT_EQ(testing::readFile(file), "first");
                ::chmod(file.c_str(), 0640);

                FileSystem::ReplacementFile replacement(
                    file, FileSystem::ReplacementFile::Target::asNamed, through);
                replacement.write("second");
                replacement.commitOver(std::string("first"), FileSystem::Durability::synced, {});
                EXPECT_EQ(testing::readFile(file), "second");
                EXPECT_EQ(modeOf(file), 0640u);

                FileSystem::ReplacementFile refused(
                    file, FileSystem::ReplacementFile::Target::asNamed, through);
                refused.write("third");
                EXPECT_THROW(refused.commitOver(std::string("first"),
                                                FileSystem::Durability::cached,
                                                [&] {
                                                    throw std::system_error(FileSystem::errorCode(
                                                        FileSystem::Refusal::changedSince));
                                                }),
                             std::system_error);
                EXPECT_EQ(testing::readFile(file), "second");

                FileSystem::removeOver(file, "second", through, {});
                EXPECT_FALSE(fs::exists(fs::symlink_status(file)));
            }
            FileSystem::setRenameOnly(false);
            EXPECT_TRUE(fs::is_empty(temporaries));
            EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), {}), 1)
                << "something was left beside the files";
        }
    }
}

// Another writer's clean-up in the last moment before a replacement takes
// its place (an export of the same file from another window) leaves it be.
TEST(FileSystem, AReplacementIsNoLeftoverUntilItHasItsPlace) {
    testing::TemporaryFolder folder;
    const fs::path target = folder / "book.pdf";
    testing::writeFile(target, "the earlier export");
    FileSystem::ReplacementFile file(target, FileSystem::ReplacementFile::Target::regularFile);
    file.write("the new export");
    CrashPoint::setHook([&] { FileSystem::removeLeftoverReplacements(target); });
    file.commit(FileSystem::Durability::cached);
    CrashPoint::setHook({});
    EXPECT_EQ(testing::readFile(target), "the new export");
}

// Writers of one file that each remove what killed writers left beside it
// before they write (exports of one PDF from several windows at once): no
// clean-up ever takes another writer's temporary file for a leftover, not
// even in the moment it is made, on a file system that makes files without
// a name as on one that cannot.
TEST(FileSystem, WritersOfOneFileNeverRemoveEachOthersTemporaryFiles) {
    for (bool renameOnly : {false, true}) {
        SCOPED_TRACE(renameOnly ? "rename only" : "files made without a name");
        testing::TemporaryFolder folder;
        const fs::path target = folder / "book.pdf";
        FileSystem::setRenameOnly(renameOnly);
        std::mutex lock;
        std::vector<std::string> failures;
        auto writer = [&](char mark) {
            const std::string bytes(4096, mark);
            for (int round = 0; round < 500; ++round) {
                try {
                    FileSystem::removeLeftoverReplacements(target);
                    FileSystem::ReplacementFile file(
                        target, FileSystem::ReplacementFile::Target::regularFile);
                    file.write(bytes);
                    file.commit(FileSystem::Durability::cached);
                } catch (const std::system_error &error) {
                    std::lock_guard<std::mutex> guard(lock);
                    failures.push_back(std::string(1, mark) + ": " + error.what());
                    return;
                }
            }
        };
        std::vector<std::thread> writers;
        for (char mark : std::string("abcd"))
            writers.emplace_back(writer, mark);
        for (std::thread &thread : writers)
            thread.join();
        FileSystem::setRenameOnly(false);
        EXPECT_EQ(failures, std::vector<std::string>{});
        std::vector<std::string> names;
        for (const auto &entry : fs::directory_iterator(folder.path()))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"book.pdf"});
    }
}

// Each entry directly in a folder by name: which file it is (its inode) and,
// for a regular file, its bytes.
std::map<std::string, std::string> entriesIn(const fs::path &folder) {
    std::map<std::string, std::string> entries;
    for (const auto &entry : fs::directory_iterator(folder)) {
        struct stat info {};
        ::lstat(entry.path().c_str(), &info);
        std::string &seen = entries[entry.path().filename().string()];
        seen = "inode " + std::to_string(info.st_ino);
        if (S_ISREG(info.st_mode))
            seen += ": " + testing::readFile(entry.path());
    }
    return entries;
}

// A folder named as a killed replacement's leftover that holds a folder
// stays whole: removing a tree could reach a file system mounted below it.
TEST(FileSystem, ALeftoverThatHoldsAFolderStaysWhole) {
    for (bool mounted : {false, true}) {
        SCOPED_TRACE(mounted ? "a file system mounted below" : "a folder below");
        testing::TemporaryFolder folder;
        const fs::path leftover = folder / "pages.tmp-0123abcd";
        testing::writeFile(leftover / "page-01.png", "a picture");
        std::optional<testing::SmallDisk> disk;
        if (mounted && !disk.emplace(leftover / "disk", 1 << 20).mounted())
            continue;
        testing::writeFile(leftover / "disk" / "on-the-disk.txt", "on the disk below");
        const auto before = entriesIn(leftover);

        FileSystem::removeLeftoverReplacements(folder / "pages");
        ASSERT_TRUE(fs::is_directory(leftover));
        EXPECT_EQ(entriesIn(leftover), before);
        EXPECT_EQ(testing::readFile(leftover / "disk" / "on-the-disk.txt"), "on the disk below");
    }
}

} // namespace
} // namespace plumet
