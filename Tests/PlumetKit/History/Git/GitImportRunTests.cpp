// A version that git cannot store for want of room leaves no crash report
// of git's behind: the one its git made empty on the full disk goes, and
// any report that says something, or that another git wrote, stays.
#include "PlumetKit/History/HistoryFixture.hpp"

#include "Support/FullDisk.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

namespace plumet {
namespace {

namespace fs = std::filesystem;

// The crash reports of git fast-import in the repository, with their bytes.
std::map<std::string, std::string> crashReports(const fs::path &root) {
    std::map<std::string, std::string> reports;
    for (const auto &entry : fs::directory_iterator(root / ".git"))
        if (entry.path().filename().string().starts_with("fast_import_crash_"))
            reports[entry.path().filename().string()] = testing::readFile(entry.path());
    return reports;
}

// Bytes that no compression makes smaller, as a photograph's are.
std::string unshrinkable(std::size_t size) {
    std::string bytes(size, '\0');
    std::uint32_t state = 2463534242u;
    for (char &byte : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<char>(state);
    }
    return bytes;
}

TEST(GitImportRun, AFullDiskLeavesNoEmptyCrashReportOfItsOwnAndKeepsEveryOther) {
    testing::GitIsolation isolation;
    testing::TemporaryFolder folder;
    constexpr std::size_t diskSize = 3 << 20;
    testing::SmallDisk disk(folder / "disk", diskSize);
    if (!disk.mounted())
        GTEST_SKIP() << "only the superuser may mount a small disk";
    const fs::path root = folder / "disk" / "book";
    testing::writeSmallBook(root);
    GitHistory history(root, testing::gitProgram);
    history.ensureRepo();
    ASSERT_TRUE(history.commit("The book"));

    // Reports that other runs of git wrote: one that says nothing, and one
    // that does.
    testing::writeFile(root / ".git" / "fast_import_crash_1", "");
    testing::writeFile(root / ".git" / "fast_import_crash_2", "fatal: a report to read\n");
    const std::map<std::string, std::string> before = crashReports(root);
    // A picture that fits on the disk, beside which its blob does not.
    testing::writeFile(root / "images" / "p02.jpg", unshrinkable(diskSize * 6 / 10));
    EXPECT_ANY_THROW(history.commit("The picture"));
    EXPECT_EQ(crashReports(root), before);
    EXPECT_EQ(history.log(5).size(), 1u);
}

} // namespace
} // namespace plumet
