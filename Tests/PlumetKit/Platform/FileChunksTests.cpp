/*
 * Tests FileChunks, which reads a file piece by piece through next() until it returns an empty
 * view. The object stamps the file when it is opened, and that stamp matches FileSystem::stamp.
 * After the read, whole() and fault() tell whether the file stayed in the state it had when
 * opened. Opening a missing file, a FIFO, a symbolic link or a file over the size limit gives a
 * fault, and no bytes come from next().
 */
#include "Platform/FileChunks.hpp"

#include "Platform/FileSystem.hpp"

#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plumet {
namespace {

namespace fs = std::filesystem;

// Byte i is i*7919 mod 251, so i=1 gives 138; the values stay within 0–250 and repeat every 251
// bytes.
std::string pattern(std::size_t count) {
    std::string bytes(count, '\0');
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<char>(i * 7919u % 251u);
    return bytes;
}

// Reads the file whole through chunks, doing `meanwhile` once after the
// first chunk and `atTheEnd` once the last byte is in, before the last look.
std::string readThrough(FileChunks &chunks, const std::function<void()> &meanwhile,
                        const std::function<void()> &atTheEnd, std::size_t &pieces) {
    std::string read;
    std::string_view bytes = chunks.next();
    for (; !bytes.empty(); bytes = chunks.next()) {
        // The pieces counter is shared with the caller, which later checks that the file came in
        // more than one piece.
        read += bytes;
        if (++pieces == 1 && meanwhile)
            meanwhile();
        // The size comes from the stamp taken at opening. The hook fires when exactly that many
        // bytes are in, just before the next() call that would find the end.
        if (read.size() == static_cast<std::size_t>(chunks.stamp().size) && atTheEnd)
            atTheEnd();
    }
    return read;
}

// A file read in pieces is whole only when it held the same bytes from the
// first to the last look: written to, cut short, grown (even by a byte
// after the last one was read) or replaced under its name while it was
// read, it is changed.
TEST(FileChunks, ReadsOneStateOfAFileOrSaysItChanged) {
    struct Case {
        const char *name;
        std::function<void(const fs::path &)> meanwhile;
        std::function<void(const fs::path &)> atTheEnd;
        bool whole;
    };
    // Adds one byte, so the file ends up one byte longer than its stamp says.
    auto append = [](const fs::path &file) {
        FILE *out = std::fopen(file.c_str(), "ab");
        std::fputs("x", out);
        std::fclose(out);
    };
    auto rewrite = [](const fs::path &file) {
        // The same size, other bytes, other times.
        std::string bytes = pattern(3 << 20);
        // Flipping the last byte keeps the 3 MiB size but changes the contents.
        bytes[bytes.size() - 1] ^= 1;
        FILE *out = std::fopen(file.c_str(), "r+b");
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
        // The access time is set to now and the modification time to 1000 s after the epoch, so
        // the times no longer match the stamp.
        timespec times[2] = {{0, UTIME_NOW}, {1000, 0}};
        ::utimensat(AT_FDCWD, file.c_str(), times, 0);
    };
    const Case cases[] = {
        {"left alone", nullptr, nullptr, true},
        {"grown", append, nullptr, false},
        {"grown after its last byte was read", nullptr, append, false},
        {"cut short", [](const fs::path &file) { fs::resize_file(file, 1 << 20); }, nullptr, false},
        {"written in place", rewrite, nullptr, false},
        {"replaced under its name",
         [](const fs::path &file) {
             // A new file with the same size and bytes takes the name, so only the file's identity
             // has changed.
             testing::writeFile(file.string() + ".new", pattern(3 << 20));
             fs::rename(file.string() + ".new", file);
         },
         nullptr, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testing::TemporaryFolder folder;
        const fs::path file = folder / "picture.png";
        const std::string bytes = pattern(3 << 20);
        testing::writeFile(file, bytes);
        // The 4 MiB limit is above the 3 MiB file, so the limit never causes a fault here.
        FileChunks chunks(file, 4 << 20);
        ASSERT_EQ(chunks.fault(), FileChunks::Fault::none);
        EXPECT_EQ(chunks.stamp(), FileSystem::stamp(file));
        std::size_t pieces = 0;
        std::string read = readThrough(
            chunks, c.meanwhile ? std::function<void()>([&] { c.meanwhile(file); }) : nullptr,
            c.atTheEnd ? std::function<void()>([&] { c.atTheEnd(file); }) : nullptr, pieces);
        EXPECT_EQ(chunks.whole(), c.whole);
        EXPECT_EQ(chunks.fault(), c.whole ? FileChunks::Fault::none : FileChunks::Fault::changed);
        if (c.whole) {
            EXPECT_EQ(read, bytes);
            // More than one piece means the meanwhile hook really ran in the middle of the read.
            EXPECT_GT(pieces, 1u) << "read whole";
        }
        // Once the end is reached, next() keeps returning nothing.
        EXPECT_TRUE(chunks.next().empty()) << "read on after its end";
    }
}

TEST(FileChunks, ReadsOnlyARegularFileNoLargerThanItsLimit) {
    testing::TemporaryFolder folder;
    testing::writeFile(folder / "empty.png", "");
    // With 1001 bytes against the limit of 1000, this file is one byte too large.
    testing::writeFile(folder / "large.png", pattern(1001));
    ASSERT_EQ(::mkfifo((folder / "fifo.png").c_str(), 0600), 0);
    // The link points to a regular file but still counts as not regular, so FileChunks does not
    // follow links.
    fs::create_symlink(folder / "large.png", folder / "link.png");
    struct Case {
        const char *name;
        FileChunks::Fault fault;
    };
    const Case cases[] = {
        {"empty.png", FileChunks::Fault::none},
        {"large.png", FileChunks::Fault::tooLarge},
        {"fifo.png", FileChunks::Fault::notRegularFile},
        {"link.png", FileChunks::Fault::notRegularFile},
        {"missing.png", FileChunks::Fault::missing},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FileChunks chunks(folder / c.name, 1000);
        EXPECT_EQ(chunks.fault(), c.fault);
        EXPECT_TRUE(chunks.next().empty());
        // An empty file has no fault: next() is empty at once, and the file still counts as whole.
        EXPECT_EQ(chunks.whole(), c.fault == FileChunks::Fault::none);
    }
}

} // namespace
} // namespace plumet
