// Locks as git takes them, and files read only while nothing writes them.
#include "Platform/FileSystem.hpp"

#include "Platform/CrashPoint.hpp"
#include "Platform/FileDescriptor.hpp"

#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/inotify.h>
#include <sys/stat.h>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::writeFile;

TEST(LockFile, IsTakenOnlyWhileNothingIsAtItsName) {
    testing::TemporaryFolder folder;
    const fs::path target = folder / "index", lock = folder / "index.lock";
    writeFile(target, "the old index");
    {
        std::optional<FileSystem::LockFile> taken = FileSystem::LockFile::take(target);
        ASSERT_TRUE(taken);
        EXPECT_EQ(taken->path(), lock);
        EXPECT_FALSE(FileSystem::LockFile::take(target)) << "taken twice";
        taken->write("a first index that is longer");
        taken->write("the new index");
        EXPECT_EQ(readFile(target), "the old index");
        taken->commit();
    }
    EXPECT_EQ(readFile(target), "the new index");
    EXPECT_FALSE(fs::exists(lock));

    // Dropped unused: the lock goes, the target stays.
    FileSystem::LockFile::take(target)->write("never put in place");
    EXPECT_EQ(readFile(target), "the new index");
    EXPECT_FALSE(fs::exists(lock));

    // Anything at its name holds it, a link too, whose target is untouched.
    writeFile(folder / "elsewhere", "someone's");
    fs::create_symlink(folder / "elsewhere", lock);
    EXPECT_FALSE(FileSystem::LockFile::take(target));
    EXPECT_EQ(readFile(folder / "elsewhere"), "someone's");
    EXPECT_THROW(FileSystem::LockFile::take(folder / "missing/index"), std::system_error);
}

// A lock left at its name is taken over only when no live process holds it
// and its stamp is the one the caller knows its killed owner left; what it
// held is then put in place, or dropped.
TEST(LockFile, ALockLeftBehindIsTakenOverOnlyWhenItsOwnerIsGoneAndKnown) {
    testing::TemporaryFolder folder;
    const fs::path target = folder / "index", lock = folder / "index.lock";
    writeFile(target, "the old index");
    auto any = [](const FileStamp &) { return true; };
    {
        std::optional<FileSystem::LockFile> live = FileSystem::LockFile::take(target);
        ASSERT_TRUE(live);
        EXPECT_FALSE(FileSystem::LockFile::takeLeftBehind(target, any)) << "a live lock taken";
    }
    // As a killed process leaves it: the file, held by nobody.
    writeFile(lock, "the new index");
    const FileStamp left = *FileSystem::stamp(lock);
    FileStamp other = left;
    other.inode += 1;
    EXPECT_FALSE(FileSystem::LockFile::takeLeftBehind(
        target, [&](const FileStamp &stamp) { return stamp == other; }));
    EXPECT_EQ(readFile(lock), "the new index");
    {
        std::optional<FileSystem::LockFile> over = FileSystem::LockFile::takeLeftBehind(
            target, [&](const FileStamp &stamp) { return stamp == left; });
        ASSERT_TRUE(over);
        EXPECT_FALSE(FileSystem::LockFile::take(target)) << "the lock is held again";
        over->commit();
    }
    EXPECT_EQ(readFile(target), "the new index");
    EXPECT_FALSE(fs::exists(lock));

    // Never a FIFO or a link at its name.
    ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0);
    EXPECT_FALSE(FileSystem::LockFile::takeLeftBehind(target, any));
    fs::remove(lock);
    fs::create_symlink(target, lock);
    EXPECT_FALSE(FileSystem::LockFile::takeLeftBehind(target, any));
    EXPECT_EQ(readFile(target), "the new index");
}

// A lock's second name keeps its file, and the file's number, when the
// lock's own name is deleted: no lock made later at that name, however often,
// is ever that file.
TEST(LockFile, ASecondNameKeepsTheFileWhoseNumberNoLaterLockGets) {
    testing::TemporaryFolder folder;
    const fs::path target = folder / "index", lock = folder / "index.lock";
    const fs::path second = folder / "held";
    std::optional<FileSystem::LockFile> taken = FileSystem::LockFile::take(target);
    ASSERT_TRUE(taken);
    ASSERT_TRUE(taken->nameAlso(second));
    EXPECT_FALSE(taken->nameAlso(second)) << "a name already there was taken";
    const FileStamp held = *FileSystem::stamp(second);
    EXPECT_EQ(held.inode, taken->stamp().inode);
    fs::remove(lock);
    for (int attempt = 0; attempt < 20; ++attempt) {
        writeFile(lock, "a later lock");
        EXPECT_NE(FileSystem::stamp(lock)->inode, held.inode);
        fs::remove(lock);
    }
    EXPECT_EQ(FileSystem::stamp(second)->inode, held.inode);
}

// What happened to the entries of a folder watched through inotify since
// it was last asked, in the order it happened: each entry's name and event.
using FolderEvent = std::pair<std::string, uint32_t>;
std::vector<FolderEvent> eventsSince(int watch, uint32_t watched) {
    std::vector<FolderEvent> events;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t size; (size = ::read(watch, buffer, sizeof buffer)) > 0;) {
        for (ssize_t at = 0; at < size;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            if (event->len > 0)
                events.emplace_back(event->name, event->mask & watched);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return events;
}

// A lock is let go only once its file no longer has the lock's name: until
// then another process that found the file unheld (a step looking for a lock
// a killed process left) would take it over, and the two would each put
// their own in place. The folder is watched: the lock goes with the file's
// last descriptor, whose closing must be told after the name went. In the
// window a commit leaves before its rename, another taker tries its luck
// (what its own try shows of the folder is not the lock's).
TEST(LockFile, IsLetGoOnlyOnceItsNameIsGone) {
    struct Case {
        const char *name;
        bool putInPlace;
        std::vector<FolderEvent> events;
    };
    const Case cases[] = {
        {"put in place", true, {{"index.lock", IN_MOVED_FROM}, {"index", IN_CLOSE_WRITE}}},
        {"dropped", false, {{"index.lock", IN_DELETE}, {"index.lock", IN_CLOSE_WRITE}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testing::TemporaryFolder folder;
        const fs::path target = folder / "index";
        writeFile(target, "the old index");
        const uint32_t watched = IN_CLOSE_WRITE | IN_DELETE | IN_MOVED_FROM;
        FileDescriptor watch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
        ASSERT_GE(watch.get(), 0);
        ASSERT_GE(::inotify_add_watch(watch.get(), folder.path().c_str(), watched), 0);
        std::vector<FolderEvent> events;
        bool takenMeanwhile = false;
        {
            std::optional<FileSystem::LockFile> taken = FileSystem::LockFile::take(target);
            ASSERT_TRUE(taken);
            taken->write("the new index");
            if (c.putInPlace) {
                struct Hook {
                    ~Hook() { CrashPoint::setHook({}); }
                } hook;
                CrashPoint::setHook([&] {
                    events = eventsSince(watch.get(), watched);
                    auto any = [](const FileStamp &) { return true; };
                    takenMeanwhile = FileSystem::LockFile::takeLeftBehind(target, any).has_value();
                    eventsSince(watch.get(), watched);
                });
                EXPECT_NO_THROW(taken->commit());
            }
        }
        EXPECT_FALSE(takenMeanwhile) << "another took the lock while it was being put in place";
        EXPECT_EQ(readFile(target), c.putInPlace ? "the new index" : "the old index");
        for (FolderEvent &event : eventsSince(watch.get(), watched))
            events.push_back(std::move(event));
        EXPECT_EQ(events, c.events) << "the lock was let go while its file had the lock's name";
    }
}

// A file written while it is read is read again, so that what is read is
// never half of one writing and half of another; one written during every
// read gives nothing.
TEST(SteadyRead, AFileWrittenWhileItIsReadIsReadAgainOrNotAtAll) {
    testing::TemporaryFolder folder;
    const fs::path file = folder / "picture.png";
    writeFile(file, "the first drawing");
    // Each writing of another size, which shows however coarse the times.
    int writes = 0;
    auto drawing = [](int number) { return "drawing " + std::string(number, '#'); };
    auto rewrite = [&](int times) {
        return [&, times] {
            if (writes < times)
                writeFile(file, drawing(++writes));
        };
    };

    FileSystem::SteadyRead once = FileSystem::readSteadily(file, 1 << 20, 3, rewrite(1));
    EXPECT_TRUE(once.steady);
    EXPECT_EQ(once.bytes, drawing(1));
    EXPECT_EQ(once.stamp, *FileSystem::stamp(file));

    writes = 0;
    FileSystem::SteadyRead always = FileSystem::readSteadily(file, 1 << 20, 3, rewrite(3));
    EXPECT_FALSE(always.steady);
    EXPECT_EQ(always.bytes, std::nullopt);

    // Written again to the same size within the clock's step, which may
    // leave its times as they were: read twice, the second read tells.
    writes = 0;
    auto sameSize = [&] {
        if (writes++ == 0)
            writeFile(file, std::string(readFile(file).size(), 'x'));
    };
    FileSystem::SteadyRead same = FileSystem::readSteadily(file, 1 << 20, 3, sameSize);
    EXPECT_TRUE(same.steady);
    EXPECT_EQ(same.bytes, std::string(readFile(file).size(), 'x'));

    FileSystem::SteadyRead still = FileSystem::readSteadily(file, 1 << 20, 3);
    EXPECT_TRUE(still.steady);
    EXPECT_EQ(still.bytes, readFile(file));
    FileSystem::SteadyRead missing = FileSystem::readSteadily(folder / "none", 1 << 20, 3);
    EXPECT_TRUE(missing.steady);
    EXPECT_EQ(missing.bytes, std::nullopt);
}

} // namespace
} // namespace plumet
