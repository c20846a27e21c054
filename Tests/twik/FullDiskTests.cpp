// A disk that fills up while a step writes the book is told as a full disk,
// with the book named, whichever write it was: a file of the book, the
// step's note, git's objects or its index, the built-in history's objects or
// log. None of the history's own files, which mean nothing to the author, is
// named, and none of what git made for it stays. Once there is room again
// the same step works.
#include "KilledTwik.hpp"
#include "TwikFixture.hpp"

#include "History/Snapshot/SnapshotHistory.hpp"
#include "Support/FullDisk.hpp"

#include <gmock/gmock.h>

#include <sys/statvfs.h>

namespace twik::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

using FullDisk = TwikTest;

// Bytes a new file may still take on the file system of `folder`.
std::uintmax_t roomLeft(const fs::path &folder) {
    struct statvfs disk {};
    if (::statvfs(folder.c_str(), &disk) != 0)
        return 0;
    return std::uintmax_t(disk.f_bavail) * disk.f_frsize;
}

// What a step, and git run by it, left in the repository's folder: git's
// crash reports, its pack files half made (temporary ones, keep files), and
// anything in the step's private folder.
std::vector<std::string> gitsLeftovers(const fs::path &book) {
    std::vector<std::string> found;
    if (!fs::exists(book / ".git"))
        return found;
    for (const auto &entry : fs::recursive_directory_iterator(book / ".git")) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("fast_import_crash_") || name.starts_with("tmp_") ||
            name.ends_with(".keep") || entry.path().parent_path().filename() == "plumet-writing")
            found.push_back(entry.path().lexically_relative(book).string());
    }
    return found;
}

TEST_F(FullDisk, IsToldAsAFullDiskWithTheBookNamed) {
    // A change that writes a page and a long picture description, some
    // kilobytes in all, into a book of two pictures.
    std::string script = "text 2 <<<\nA new text for the second page.\n>>>\ndescribe 2 <<<\n";
    for (int line = 0; line < 80; ++line)
        script += "A seed falls on the dry ground and waits for the rain, line " +
                  std::to_string(line) + ".\n";
    script += ">>>\n";
    for (bool builtIn : {false, true}) {
        SCOPED_TRACE(builtIn ? "built-in history" : "git");
        const fs::path made = work() / (builtIn ? "made-built-in" : "made-git");
        fs::remove_all(work() / "book");
        if (builtIn)
            fs::create_directories(work() / "book" / plumet::SnapshotHistory::folderName);
        makeBook(picturesScript());
        fs::rename(work() / "book", made);

        const fs::path disk = work() / "disk";
        const fs::path book = disk / "book";
        int told = 0;
        bool madeOnce = false;
        // Room for nothing of the change, then more and more of it, four
        // kilobytes at a time, until the whole of it fits.
        for (std::uintmax_t room = 0; room <= 96 * 1024 && !madeOnce; room += 4096) {
            SCOPED_TRACE(std::to_string(room) + " bytes of room");
            std::optional<plumet::testing::SmallDisk> small;
            if (!small.emplace(disk, 16 << 20).mounted())
                GTEST_SKIP() << "only a privileged user may mount a small disk";
            fs::copy(made, book, fs::copy_options::recursive);
            std::uintmax_t left = roomLeft(disk);
            ASSERT_GT(left, room);
            plumet::testing::writeFile(disk / "filler", std::string(left - room, 'x'));

            Outcome ran = twik({"run", book.string(), "-"}, script);
            if (ran.status == 0) {
                madeOnce = true;
                continue;
            }
            ++told;
            EXPECT_EQ(ran.status, 1) << ran;
            EXPECT_EQ(ran.err, "error: The disk that holds the book " + book.string() +
                                   " is full (No space left on device). Make room on it, then "
                                   "try again.\n");
            for (const char *own : {".git", ".plumet-", ".plumet.", "tmp_", "crash"})
                EXPECT_THAT(ran.err, Not(HasSubstr(own))) << ran;
            EXPECT_THAT(gitsLeftovers(book), IsEmpty());

            // Room made, as the author was told: the same change, at once
            // (within the same second, so that git would make the same pack
            // of the same name), is made.
            fs::remove(disk / "filler");
            Outcome again = twik({"run", book.string(), "-"}, script);
            EXPECT_EQ(again.status, 0) << again;
            EXPECT_THAT(again.out, HasSubstr("Version ")) << again;
            EXPECT_THAT(gitsLeftovers(book), IsEmpty());
            EXPECT_THAT(temporaryFiles(book), IsEmpty());
        }
        EXPECT_TRUE(madeOnce) << "the change never fitted";
        EXPECT_GT(told, 1) << "the disk was never full for the change";
    }
}

} // namespace
} // namespace twik::testing
