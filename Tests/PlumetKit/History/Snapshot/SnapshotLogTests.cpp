#include "History/Snapshot/SnapshotLog.hpp"

#include "Support/CoarseFileTimes.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace plumet {
namespace {

TEST(SnapshotLog, DecodesEntriesAndIgnoresOtherKeys) {
    auto entries = SnapshotLog::decode(
        R"([{"id":"0a1b2c3d","date":1700000000.25,"message":"First\nline","files":{"book.yaml":"x"},)"
        R"("extra":{"nested":[1,null,true,{"a":"b"}]}},)"
        R"({"files":{"a":"1","a":"2"},"message":"","date":1700000001,"id":"ffffffff","more":null}])");
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 2u);
    SnapshotEntry first = entries->entry(0), second = entries->entry(1);
    EXPECT_EQ(first.id, "0a1b2c3d");
    EXPECT_EQ(first.message, "First\nline");
    EXPECT_EQ(first.date, SnapshotLog::fromSeconds(1700000000.25));
    EXPECT_EQ(first.files, (std::map<std::string, std::string>{{"book.yaml", "x"}}));
    EXPECT_EQ(second.date, SnapshotLog::fromSeconds(1700000001));
    EXPECT_EQ(second.files.at("a"), "2") << "the last of repeated keys holds, as in JSON";
    EXPECT_EQ(SnapshotLog::decode("[]"), SnapshotLog::Entries{});
}

TEST(SnapshotLog, RefusesAnythingElse) {
    const char *cases[] = {
        "",
        "{}",
        "5",
        "[5]",
        "[[]]",
        R"([{"id":"a","date":1,"message":"m"}])",
        R"([{"id":1,"date":1,"message":"m","files":{}}])",
        R"([{"id":"a","date":"1","message":"m","files":{}}])",
        R"([{"id":"a","date":1,"message":null,"files":{}}])",
        R"([{"id":"a","date":1,"message":"m","files":[]}])",
        R"([{"id":"a","date":1,"message":"m","files":{"p":5}}])",
        R"([{"id":"a","date":1,"message":"m","files":{"p":{"q":"r"}}}])",
        R"([{"id":"a","date":1,"message":"m","files":{}}] trailing)",
        R"([{"id":"a","date":1,"message":"m","files":{}})",
        "[{\"id\":\"a\",\"date\":1,\"message\":\"\xff\",\"files\":{}}]",
        // Dates the clock cannot hold (past 2261, before 1678, beyond any range).
        R"([{"id":"a","date":9300000000,"message":"m","files":{}}])",
        R"([{"id":"a","date":-9300000000.5,"message":"m","files":{}}])",
        R"([{"id":"a","date":1e300,"message":"m","files":{}}])",
        R"([{"id":"a","date":18446744073709551615,"message":"m","files":{}}])",
    };
    for (const char *text : cases)
        EXPECT_EQ(SnapshotLog::decode(text), std::nullopt) << text;
}

TEST(SnapshotLog, WritesWhatItReadsBack) {
    SnapshotLog::Entries entries({SnapshotEntry{"0a1b2c3d",
                                                SnapshotLog::fromSeconds(1765700000.123456),
                                                "Quote \" and slash / and \u00e9",
                                                {{"pages/p01.yaml", "ab"}}}});
    EXPECT_EQ(SnapshotLog::decode(SnapshotLog::encode(entries)), entries);
}

// Each entry holds only what the entry before it does not: whatever it
// shares with that one, each reads back as it was given, and a log of them
// is written and read back the same.
TEST(SnapshotLog, EachEntryReadsBackAsGivenWhateverItSharesWithTheOneBefore) {
    auto at = [](double seconds) { return SnapshotLog::fromSeconds(seconds); };
    const std::vector<SnapshotEntry> given = {
        {"00000001",
         at(1),
         "First",
         {{"book.yaml", "d1"}, {"pages/p01.yaml", "d2"}, {"images/a.png", "d3"}}},
        {"00000002",
         at(2),
         "A page changed",
         {{"book.yaml", "d1"}, {"pages/p01.yaml", "d4"}, {"images/a.png", "d3"}}},
        // A digest of an older entry, a picture renamed, a file added.
        {"00000003",
         at(3),
         "Undo",
         {{"book.yaml", "d1"},
          {"pages/p01.yaml", "d2"},
          {"images/b.png", "d3"},
          {"pages/p02.yaml", "d4"}}},
        {"00000004", at(4), "Everything gone", {}},
        {"00000005", at(5), "Everything back", {{"book.yaml", "d1"}, {"images/a.png", "d3"}}},
        // The same message, an empty digest, a path the one before sorts after.
        {"00000006", at(6), "Everything back", {{"a", ""}, {"book.yaml", "d1"}}},
        {"00000001", at(7), "An id again", {{"a", ""}}},
        // Files of the same bytes, one after another.
        {"00000008", at(8), "Copies", {{"a", "d9"}, {"b", "d9"}, {"c", ""}, {"d", ""}}},
    };
    SnapshotLog::Entries entries(given);
    EXPECT_EQ(entries.all(), given);
    EXPECT_EQ(entries.find("00000001"), 0u);
    EXPECT_EQ(entries.find("00000006"), 5u);
    EXPECT_EQ(entries.find("00000009"), std::nullopt);
    auto decoded = SnapshotLog::decode(SnapshotLog::encode(entries));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, entries);
    EXPECT_EQ(decoded->all(), given);

    auto changed = given;
    changed[2].files["images/b.png"] = "d5";
    EXPECT_NE(SnapshotLog::Entries(changed), entries);
    changed = given;
    changed[5].message = "Another";
    EXPECT_NE(SnapshotLog::Entries(changed), entries);
}

// Written as every writer of the log has written it: keys sorted, no
// spaces, texts escaped as JSON escapes them.
TEST(SnapshotLog, WritesTheLogAsItHasAlwaysBeenWritten) {
    SnapshotLog::Entries entries(
        {{"0a1b2c3d",
          SnapshotLog::fromSeconds(1765700000.123456),
          "Quote \" and\nline \u00e9\x01",
          {{"pages/p 01.yaml", "ab"}, {"book.yaml", "cd"}}},
         {"ffffffff", SnapshotLog::fromSeconds(1700000001), "Back\\slash", {}}});
    EXPECT_EQ(SnapshotLog::encode(entries),
              R"([{"date":1765700000.123456,"files":{"book.yaml":"cd","pages/p 01.yaml":"ab"},)"
              R"("id":"0a1b2c3d","message":"Quote \" and\nline é\u0001"},)"
              R"({"date":1700000001.0,"files":{},"id":"ffffffff","message":"Back\\slash"}])");
}

// A log larger than any, as a received book may bring (a sparse file costs
// nothing to send), reads as damaged without a byte of it read.
TEST(SnapshotLog, ALogLargerThanAnyReadsAsDamagedUnread) {
    testing::TemporaryFolder folder;
    auto file = folder / "log.json";
    testing::writeFile(file, "[");
    std::filesystem::resize_file(file, SnapshotLog::largestLog + 1);
    auto bytesRead = [] {
        std::ifstream io("/proc/self/io");
        std::string name;
        long long count = 0;
        while (io >> name >> count)
            if (name == "rchar:")
                return count;
        return count;
    };
    long long before = bytesRead();
    EXPECT_EQ(SnapshotLog::read(file).status, SnapshotLog::ReadResult::Status::damaged);
    EXPECT_LT(bytesRead() - before, 1 << 20);
}

TEST(SnapshotLog, RereadsALogChangedOnDisk) {
    testing::TemporaryFolder folder;
    auto file = folder / "log.json";
    SnapshotLog::Entries one({SnapshotEntry{"11111111", SnapshotLog::fromSeconds(1), "one", {}}});
    SnapshotLog::write(file, one);
    EXPECT_EQ(*SnapshotLog::read(file).entries, one);

    // The same size, written in place by someone else.
    auto text = SnapshotLog::encode(one);
    auto changed = text;
    changed.replace(changed.find("one"), 3, "two");
    testing::writeFile(file, changed);
    auto reread = SnapshotLog::read(file);
    ASSERT_EQ(reread.status, SnapshotLog::ReadResult::Status::read);
    EXPECT_EQ(reread.entries->message(0), "two");

    testing::writeFile(file, "damaged");
    EXPECT_EQ(SnapshotLog::read(file).status, SnapshotLog::ReadResult::Status::damaged);
    std::filesystem::remove(file);
    EXPECT_EQ(SnapshotLog::read(file).status, SnapshotLog::ReadResult::Status::missing);
}

// A log written again in place to the same size within its file system's
// time step keeps its stamp there: read from the cache, this process would
// list, undo and commit from the old log, and its next version's log would
// drop what the other writer added. Each case starts from a log this process
// knows, by its own write or by a read of someone else's.
TEST(SnapshotLog, RereadsALogWrittenAgainWithinItsFileSystemsStep) {
    struct Case {
        std::string name;
        long long timeStep; // of the file system, in nanoseconds
        bool writtenHere;
    };
    constexpr long long second = 1'000'000'000;
    const Case cases[] = {
        {"written here, whole seconds", second, true},
        {"read here, two seconds", 2 * second, false},
    };
    for (const Case &c : cases) {
        testing::TemporaryFolder folder;
        auto file = folder / "log.json";
        SnapshotEntry entry{"11111111", SnapshotLog::fromSeconds(1), "one", {}};
        SnapshotLog::Entries one({entry});
        entry.message = "two";
        SnapshotLog::Entries other({entry});
        testing::CoarseFileTimes times(c.timeStep);
        testing::waitForAFreshStep(c.timeStep);
        if (c.writtenHere) {
            SnapshotLog::write(file, one);
        } else {
            testing::writeFile(file, SnapshotLog::encode(one));
            EXPECT_EQ(*SnapshotLog::read(file).entries, one) << c.name;
        }
        EXPECT_EQ(*SnapshotLog::read(file).entries, one) << c.name;

        testing::writeFile(file, SnapshotLog::encode(other));
        auto reread = SnapshotLog::read(file);
        ASSERT_EQ(reread.status, SnapshotLog::ReadResult::Status::read) << c.name;
        EXPECT_EQ(*reread.entries, other) << c.name;
    }
}

} // namespace
} // namespace plumet
