#include "Platform/FileBytes.hpp"

#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

namespace plumet {
namespace {

namespace fs = std::filesystem;

std::string text(const std::shared_ptr<const FileBytes> &read) {
    return {reinterpret_cast<const char *>(read->bytes().data()), read->bytes().size()};
}

// `size` bytes that differ from file to file and along the file.
std::string contents(int seed, std::size_t size) {
    std::string made(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        made[i] = char((i * 131 + std::size_t(seed) * 7919) >> 3);
    return made;
}

TEST(FileBytes, ReadsWholeRegularFilesWithinTheLimitAlone) {
    testing::TemporaryFolder folder;
    testing::writeFile(folder / "page.plist", std::string("a\0b", 3));
    testing::writeFile(folder / "limit.plist", std::string(100, 'x'));
    testing::writeFile(folder / "empty.plist", "");
    ASSERT_EQ(::mkfifo((folder / "fifo.plist").c_str(), 0600), 0);
    fs::create_symlink(folder / "page.plist", folder / "link.plist");

    struct Case {
        const char *name;
        fs::path path;
        std::optional<std::string> read;
    };
    const Case cases[] = {
        {"a file", folder / "page.plist", std::string("a\0b", 3)},
        {"a link to one", folder / "link.plist", std::string("a\0b", 3)},
        {"a file as large as the limit", folder / "limit.plist", std::string(100, 'x')},
        {"an empty file", folder / "empty.plist", std::nullopt},
        {"no file", folder / "missing.plist", std::nullopt},
        {"a folder", folder.path(), std::nullopt},
        // Opening a FIFO would wait for a writer for ever; a device may never end.
        {"a FIFO", folder / "fifo.plist", std::nullopt},
        {"a device", "/dev/zero", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto read = FileBytes::read(c.path, 100);
        ASSERT_EQ(bool(read), bool(c.read));
        if (read) {
            EXPECT_EQ(text(read), *c.read);
        }
    }
    testing::writeFile(folder / "long.plist", std::string(101, 'x'));
    EXPECT_FALSE(FileBytes::read(folder / "long.plist", 100)) << "one byte beyond the limit";
}

// The bytes are the reader's own: a file cut short, written over in place or
// removed after it was read leaves them as they were read.
TEST(FileBytes, BytesReadStayAsTheyWereWhateverBecomesOfTheFile) {
    testing::TemporaryFolder folder;
    const std::string first = contents(1, 300000);
    const std::string second = contents(2, 300000);
    struct Case {
        const char *name;
        std::function<void(const fs::path &)> change;
    };
    const Case cases[] = {
        {"cut to nothing", [](const fs::path &file) { fs::resize_file(file, 0); }},
        {"cut in half", [](const fs::path &file) { fs::resize_file(file, 150000); }},
        {"written over in place", [&](const fs::path &file) { testing::writeFile(file, second); }},
        {"removed", [](const fs::path &file) { fs::remove(file); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fs::path file = folder / "analysis.plist";
        testing::writeFile(file, first);
        auto read = FileBytes::read(file, first.size());
        ASSERT_TRUE(read);
        c.change(file);
        EXPECT_TRUE(text(read) == first);
    }
}

// Files share regions of memory: bytes kept must never be handed to another
// file, in whatever order the others go, across regions, and for a file too
// large to share one.
TEST(FileBytes, FilesKeptAndDroppedInAnyOrderKeepTheirBytes) {
    testing::TemporaryFolder folder;
    std::vector<std::string> written;
    std::vector<std::shared_ptr<const FileBytes>> kept;
    auto readNext = [&](std::size_t size) {
        int seed = int(written.size());
        written.push_back(contents(seed, size));
        fs::path file = folder / (std::to_string(seed) + ".plist");
        testing::writeFile(file, written.back());
        kept.push_back(FileBytes::read(file, size));
        ASSERT_TRUE(kept.back());
    };
    // Well over a region's worth, in files of a few sizes.
    for (int i = 0; i < 60; ++i)
        readNext(std::size_t(700000 + (i % 7) * 90001));
    // Every other one goes, the newest first: its room may be taken again.
    for (std::size_t i = kept.size(); i-- > 0;)
        if (i % 2 == 1)
            kept[i].reset();
    for (int i = 0; i < 20; ++i)
        readNext(std::size_t(500000 + i * 3));
    readNext(std::size_t(40) << 20);
    readNext(1000);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (!kept[i])
            continue;
        SCOPED_TRACE(i);
        EXPECT_TRUE(text(kept[i]) == written[i]);
    }
}

// The bytes of the address space this process maps now.
std::size_t mappedBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    return pages * std::size_t(::sysconf(_SC_PAGESIZE));
}

// A process whose address space has no room for a new region (a limit the
// author set, or memory spent) still reads a file it has the memory for.
TEST(FileBytes, AFileIsReadWhereNoRegionCanBeMapped) {
    testing::TemporaryFolder folder;
    // Most of a region taken first, so that the next file needs a new one.
    const std::string large = contents(1, (std::size_t(31) << 20) + 12345);
    const std::string small = contents(2, std::size_t(3) << 20);
    testing::writeFile(folder / "large.plist", large);
    testing::writeFile(folder / "small.plist", small);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto first = FileBytes::read(folder / "large.plist", large.size());
        // Room for the small file's own memory, not for a region.
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = mappedBytes() + (std::size_t(12) << 20);
        bool limited = ::setrlimit(RLIMIT_AS, &limit) == 0;
        auto second = FileBytes::read(folder / "small.plist", small.size());
        ::_exit(!limited ? 3 : !first ? 2 : (second && text(second) == small) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the file was not read; 2: the first file was not "
                                         "read; 3: the limit could not be set";
}

} // namespace
} // namespace plumet
