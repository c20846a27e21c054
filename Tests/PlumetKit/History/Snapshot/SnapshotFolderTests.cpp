#include "PlumetKit/History/HistoryFixture.hpp"

#include "Support/CoarseFileTimes.hpp"

#include "Model/CommandError.hpp"
#include "Platform/Hash.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing::readFile;
using testing::writeFile;

// The built-in history over the small book, and what a test may ask of it
// that only the history itself asks.
class SnapshotFolder : public ::testing::Test {
  protected:
    struct Exposed : SnapshotHistory {
        using SnapshotHistory::mayHaveChanges;
        using SnapshotHistory::SnapshotHistory;
    };

    fs::path root() const { return folder / "book"; }

    void SetUp() override { testing::writeSmallBook(root()); }
    void TearDown() override { SnapshotHistory::setAfterReadingHook({}); }

    std::vector<std::string> messages() const {
        std::vector<std::string> found;
        for (const Version &version : history.log(50))
            found.push_back(version.message);
        return found;
    }

    // The digest the newest version records for a path; absent when it
    // records none.
    std::optional<std::string> recorded(const std::string &path) const {
        auto files = history.contents(history.log(1).front().id);
        auto found = files.find(path);
        if (found == files.end())
            return std::nullopt;
        return found->second;
    }

    testing::TemporaryFolder folder;
    Exposed history{folder / "book"};
};

std::string firstBytes(const fs::path &file) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes(64, '\0');
    in.read(bytes.data(), std::streamsize(bytes.size()));
    bytes.resize(std::size_t(in.gcount()));
    return bytes;
}

// Every entry below a folder as itself, without opening what is no regular
// file (a FIFO would wait for a writer): a file by its size, its inode and
// its first bytes, so that one replaced or written over is told apart.
std::map<std::string, std::string> entriesOf(const fs::path &root) {
    std::map<std::string, std::string> entries;
    for (const auto &entry : fs::recursive_directory_iterator(root)) {
        std::string path = entry.path().lexically_relative(root).string();
        struct stat info {};
        ::lstat(entry.path().c_str(), &info);
        if (entry.is_symlink())
            entries[path] = "link to " + fs::read_symlink(entry.path()).string();
        else if (entry.is_directory())
            entries[path] = "folder";
        else if (!entry.is_regular_file())
            entries[path] = "other";
        else
            entries[path] = std::to_string(info.st_size) + " bytes, inode " +
                            std::to_string(info.st_ino) + ": " + firstBytes(entry.path());
    }
    return entries;
}

// What the store cannot record (a picture larger than any, a link, a FIFO,
// a folder where a file was) is in no version: undo, redo and going back
// never write over it or remove it. The step is refused naming it, before
// any file is written and before the hand edits around it become a version.
TEST_F(SnapshotFolder, NothingItCannotRecordIsWrittenOverOrRemoved) {
    struct Case {
        const char *name;
        const char *path; // where it stands
        std::function<void(const fs::path &at)> put;
        const char *said;
        bool beside = true; // with a hand edit beside it
    };
    const Case cases[] = {
        {"a picture larger than any, put over a recorded one", "images/p01.png",
         [](const fs::path &at) {
             writeFile(at, "the author's new picture");
             fs::resize_file(at, std::uintmax_t(220) << 20);
         },
         "220 MB, and no picture may be larger than 200 MB"},
        {"a link put over a recorded picture", "images/p01.png",
         [](const fs::path &at) {
             fs::remove(at);
             fs::create_symlink("../../shared/p01.png", at);
         },
         "is a link"},
        {"a FIFO put over a recorded page", "pages/p02.yaml",
         [](const fs::path &at) {
             fs::remove(at);
             ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0);
         },
         "FIFO"},
        {"a folder put where a recorded picture was", "images/p01.png",
         [](const fs::path &at) {
             fs::remove(at);
             writeFile(at / "inside.png", "kept");
         },
         "a folder stands in its place"},
        {"a picture larger than any where only the version gone back to has one", "images/old.png",
         [](const fs::path &at) {
             writeFile(at, "the author's new picture");
             fs::resize_file(at, std::uintmax_t(201) << 20);
         },
         "201 MB, and no picture may be larger", false},
    };
    struct Step {
        const char *name;
        std::function<std::optional<Version>(SnapshotHistory &, const std::string &first)> take;
    };
    const Step steps[] = {
        {"undo", [](SnapshotHistory &h, const std::string &) { return h.undo(); }},
        {"redo", [](SnapshotHistory &h, const std::string &) { return h.redo(); }},
        {"going back",
         [](SnapshotHistory &h, const std::string &first) { return h.restore(first, "Back"); }},
    };
    for (const Case &c : cases) {
        for (const Step &step : steps) {
            SCOPED_TRACE(std::string(c.name) + ", then " + step.name);
            fs::remove_all(root());
            testing::writeSmallBook(root());
            writeFile(root() / "images/old.png", "an old picture");
            auto first = history.commit("First");
            ASSERT_TRUE(first);
            fs::remove(root() / "images/old.png");
            writeFile(root() / "pages/p01.yaml", "template: top\n");
            ASSERT_TRUE(history.commit("Second"));
            if (std::string(step.name) == "redo") {
                ASSERT_TRUE(history.undo());
            }
            // An edit by hand beside it, which must not become a version
            // of a folder that lacks what the store cannot keep.
            if (c.beside)
                writeFile(root() / "pages/p01.yaml", "template: cloud\n");
            const fs::path at = root() / c.path;
            c.put(at);
            auto entries = entriesOf(root());
            auto log = messages();
            try {
                step.take(history, first->id);
                ADD_FAILURE() << "the step went ahead";
            } catch (const CommandError &error) {
                EXPECT_THAT(error.message(), HasSubstr(c.path));
                EXPECT_THAT(error.message(), HasSubstr(c.said));
                EXPECT_THAT(error.message(), HasSubstr("Nothing was changed"));
            }
            EXPECT_EQ(entriesOf(root()), entries);
            EXPECT_EQ(messages(), log);
            fs::remove_all(at);
        }
    }
}

// With what it cannot record moved out, the same steps go ahead.
TEST_F(SnapshotFolder, AStepGoesAheadOnceWhatItCannotRecordIsMovedOut) {
    auto first = history.commit("First");
    writeFile(root() / "pages/p01.yaml", "template: top\n");
    ASSERT_TRUE(history.commit("Second"));
    const fs::path big = root() / "images/p01.png";
    const std::string picture = readFile(big);
    fs::resize_file(big, std::uintmax_t(220) << 20);
    EXPECT_THROW(history.undo(), CommandError);
    fs::rename(big, folder / "big.png");
    auto undone = history.undo();
    ASSERT_TRUE(undone);
    EXPECT_EQ(undone->message, "Undo: Changes made outside Talewick");
    EXPECT_EQ(readFile(big), picture);
    EXPECT_EQ(readFile(root() / "pages/p01.yaml"), "template: top\n");
}

// A file that changes while a version is made (a picture rewritten in place
// by an editor, a copy still being written, also one seen empty or half
// written while it held still for its reading) is read again until it holds
// still, and never recorded in part; one that keeps changing is left for the
// next version, which keeps the newest one's entry for it, or none.
TEST_F(SnapshotFolder, AFileChangingWhileItIsReadIsNeverRecordedInPart) {
    const std::string whole(3 << 20, 'w');
    struct Case {
        const char *name;
        const char *path;
        // What the file holds after its n-th reading (from 1); absent:
        // nothing more is written.
        std::function<std::optional<std::string>(int n)> writes;
        // What the version records: the file's bytes, or absent for the
        // newest version's entry kept (none for a new file).
        std::optional<std::string> recorded;
        // Written once every file has been read rather than when it is.
        bool afterEveryFile = false;
    };
    const Case cases[] = {
        {"a picture copied in place, seen empty, then half written", "images/p01.png",
         [&](int n) -> std::optional<std::string> {
             if (n == 1)
                 return whole.substr(0, whole.size() / 2);
             if (n == 2)
                 return whole;
             return std::nullopt;
         },
         whole},
        {"a page saved again while it is read", "pages/p02.yaml",
         [](int n) -> std::optional<std::string> {
             if (n == 1)
                 return std::string("template: cloud\n");
             return std::nullopt;
         },
         std::string("template: cloud\n")},
        {"a picture emptied to be copied again, holding still while it is read", "images/p01.png",
         [&](int n) -> std::optional<std::string> {
             if (n == 1)
                 return whole;
             return std::nullopt;
         },
         whole, true},
        {"a picture emptied by a copy whose first bytes come later than any wait", "images/p01.png",
         [](int) -> std::optional<std::string> { return std::nullopt; }, std::nullopt, true},
        {"a picture that keeps changing", "images/p01.png",
         [&](int n) -> std::optional<std::string> { return whole.substr(0, n * 1000); },
         std::nullopt},
        {"a new picture that keeps changing", "images/new.png",
         [&](int n) -> std::optional<std::string> { return whole.substr(0, n * 1000); },
         std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root());
        testing::writeSmallBook(root());
        ASSERT_TRUE(history.commit("First"));
        std::optional<std::string> before = recorded(c.path);
        const fs::path file = root() / c.path;
        writeFile(file, c.afterEveryFile ? "" : "a start of its own");
        writeFile(root() / "characters.yaml", "characters: []\n# so that a version is made\n");
        std::mutex mutex;
        int readings = 0;
        SnapshotHistory::setAfterReadingHook([&](const std::string &path) {
            if (path != (c.afterEveryFile ? std::string() : std::string(c.path)))
                return;
            std::lock_guard lock(mutex);
            if (auto next = c.writes(++readings)) {
                // Written in place, as an editor without a temporary file
                // writes.
                int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC);
                ASSERT_GE(fd, 0);
                ASSERT_EQ(::write(fd, next->data(), next->size()), ssize_t(next->size()));
                ::close(fd);
            }
        });
        auto version = history.commit("Second");
        SnapshotHistory::setAfterReadingHook({});
        ASSERT_TRUE(version);
        EXPECT_GT(readings, 0);
        if (c.recorded) {
            EXPECT_EQ(recorded(c.path), Hash::sha256Hex(*c.recorded));
            EXPECT_EQ(history.source(version->id)->data(c.path), *c.recorded);
        } else {
            EXPECT_EQ(recorded(c.path), before) << "a file changing under every reading";
        }
    }
}

// Whether anything changed since the newest version is told without reading
// the pictures again while their stamps stay, and the book's own files by
// their contents: a same-size edit whose time is put back, on a file system
// that keeps times in two-second steps, is still a change.
TEST_F(SnapshotFolder, ChangesAreToldByTheBooksContentsAndThePicturesStamps) {
    constexpr long long twoSeconds = 2'000'000'000;
    struct Case {
        const char *name;
        std::function<void(const fs::path &root)> change;
        bool changed;
        bool withinOneStep = false; // the version and the change within one time step
    };
    auto writeKeepingTimes = [](const fs::path &file, const std::string &text) {
        struct stat info {};
        ASSERT_EQ(::stat(file.c_str(), &info), 0);
        writeFile(file, text);
        const struct timespec times[2] = {info.st_atim, info.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    };
    const Case cases[] = {
        {"nothing", [](const fs::path &) {}, false},
        {"a page edited to the same size, its time put back",
         [&](const fs::path &root) {
             writeKeepingTimes(root / "pages/p01.yaml", "template: cloudy\n");
         },
         true, true},
        {"a picture drawn again",
         [](const fs::path &root) { writeFile(root / "images/p01.png", "drawn again"); }, true},
        {"a picture touched, its bytes the same",
         [](const fs::path &root) {
             fs::last_write_time(root / "images/p01.png",
                                 fs::last_write_time(root / "images/p01.png") +
                                     std::chrono::hours(1));
         },
         false},
        {"a picture added", [](const fs::path &root) { writeFile(root / "images/p02.png", "new"); },
         true},
        {"a picture removed", [](const fs::path &root) { fs::remove(root / "images/p01.png"); },
         true},
        {"a picture larger than any added, which no version holds",
         [](const fs::path &root) {
             writeFile(root / "images/huge.png", "x");
             fs::resize_file(root / "images/huge.png", std::uintmax_t(201) << 20);
         },
         false},
    };
    testing::CoarseFileTimes times(twoSeconds);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root());
        testing::writeSmallBook(root());
        if (c.withinOneStep)
            testing::waitForAFreshStep(twoSeconds);
        ASSERT_TRUE(history.commit("First"));
        c.change(root());
        EXPECT_EQ(history.mayHaveChanges(), c.changed);
        EXPECT_EQ(history.commit("Second").has_value(), c.changed);
        EXPECT_FALSE(history.mayHaveChanges()) << "the folder was just recorded";
    }
}

// Once a picture has been read with a stamp that proves what it holds, a
// look for changes reads the book's own files again and the picture no
// more.
TEST_F(SnapshotFolder, APictureWhoseStampStaysIsNotReadAgain) {
    // Written a while before it is read, its stamp proves what it holds.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(history.commit("First"));
    std::mutex mutex;
    std::map<std::string, int> reads;
    SnapshotHistory::setAfterReadingHook([&](const std::string &path) {
        std::lock_guard lock(mutex);
        ++reads[path];
    });
    EXPECT_FALSE(history.mayHaveChanges());
    reads.clear();
    EXPECT_FALSE(history.mayHaveChanges());
    EXPECT_FALSE(history.commit("Nothing"));
    EXPECT_EQ(reads.count("images/p01.png"), 0u);
    EXPECT_EQ(reads["pages/p01.yaml"], 2);
}

} // namespace
} // namespace plumet
