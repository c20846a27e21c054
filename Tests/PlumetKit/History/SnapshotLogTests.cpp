/*
 * Tests SnapshotLog from both ends: decode turns log text, a JSON array of entry objects, into
 * Entries or nullopt, and encode writes Entries back. Write and read go through a file on disk,
 * and ReadResult tells a read log from a damaged or missing one. The last two tests rewrite the
 * file behind the reader's back, keeping the same size and, in the last test, the same coarse time
 * stamp. Each read must still return what is on disk now.
 */
#include "History/SnapshotLog.hpp"

#include "Support/CoarseFileTimes.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <string>

namespace plumet {
namespace {

// Keys may come in any order. Unknown keys ("extra", "more") are skipped whatever they hold,
// nested arrays and null included.
TEST(SnapshotLog, DecodesEntriesAndIgnoresOtherKeys) {
    auto entries = SnapshotLog::decode(
        R"([{"id":"0a1b2c3d","date":1700000000.25,"message":"First\nline","files":{"book.yaml":"x"},)"
        R"("extra":{"nested":[1,null,true,{"a":"b"}]}},)"
        R"({"files":{"a":"1","a":"2"},"message":"","date":1700000001,"id":"ffffffff","more":null}])");
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 2u);
    EXPECT_EQ((*entries)[0].id, "0a1b2c3d");
    EXPECT_EQ((*entries)[0].message, "First\nline");
    // Dates are compared through fromSeconds, so the test does not depend on how finely the clock
    // stores 0.25 s.
    EXPECT_EQ((*entries)[0].date, SnapshotLog::fromSeconds(1700000000.25));
    EXPECT_EQ((*entries)[0].files, (std::map<std::string, std::string>{{"book.yaml", "x"}}));
    EXPECT_EQ((*entries)[1].date, SnapshotLog::fromSeconds(1700000001));
    EXPECT_EQ((*entries)[1].files.at("a"), "2") << "the last of repeated keys holds, as in JSON";
    // An empty array is a valid, empty log, not a refusal; nullopt is kept for text that is not a
    // log at all.
    EXPECT_EQ(SnapshotLog::decode("[]"), SnapshotLog::Entries{});
}

// Every text here must give nullopt. The cases are: a top level that is not an array, elements
// that are not objects, a missing "files", a wrong type for any field, a file digest that is not a
// string, trailing text, an unclosed array, a byte that is not valid UTF-8, and dates outside the
// clock's range.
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
    // Each failure prints its own text, so a failing case names itself.
    for (const char *text : cases)
        EXPECT_EQ(SnapshotLog::decode(text), std::nullopt) << text;
}

TEST(SnapshotLog, WritesWhatItReadsBack) {
    // Entries(1) makes one default entry, which is then replaced whole.
    SnapshotLog::Entries entries(1);
    entries[0] = SnapshotEntry{"0a1b2c3d",
                               SnapshotLog::fromSeconds(1765700000.123456),
                               "Quote \" and slash / and \u00e9",
                               {{"pages/p01.yaml", "ab"}}};
    // The quote must be escaped and the non-ASCII letter and the fractional date must survive, or
    // the round trip compares unequal.
    EXPECT_EQ(SnapshotLog::decode(SnapshotLog::encode(entries)), entries);
}

TEST(SnapshotLog, RereadsALogChangedOnDisk) {
    testing::TemporaryFolder folder;
    auto file = folder / "log.json";
    SnapshotLog::Entries one(1);
    one[0] = SnapshotEntry{"11111111", SnapshotLog::fromSeconds(1), "one", {}};
    SnapshotLog::write(file, one);
    EXPECT_EQ(*SnapshotLog::read(file).entries, one);

    // The same size, written in place by someone else.
    auto text = SnapshotLog::encode(one);
    // Swapping "one" for "two" keeps the byte count, so a reader that judged change by size alone
    // would return the old entries.
    auto changed = text;
    changed.replace(changed.find("one"), 3, "two");
    testing::writeFile(file, changed);
    auto reread = SnapshotLog::read(file);
    // ASSERT, not EXPECT, because entries is dereferenced next and only holds a value when the
    // status is read.
    ASSERT_EQ(reread.status, SnapshotLog::ReadResult::Status::read);
    EXPECT_EQ(reread.entries->front().message, "two");

    // Three outcomes are kept apart: text that is not a log reads as damaged, and a removed file
    // reads as missing.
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
    // writtenHere picks how this process first knows the log: true by its own write, false by
    // reading a file written by testing::writeFile.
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
        SnapshotLog::Entries one(1);
        one[0] = SnapshotEntry{"11111111", SnapshotLog::fromSeconds(1), "one", {}};
        auto other = one;
        other[0].message = "two";
        // Kept as a named object for the whole iteration, so it spans every write and read below.
        testing::CoarseFileTimes times(c.timeStep);
        // Starting on a fresh step lets both writes of this iteration fall in one step, so the
        // file ends with the same size and stamp both times.
        testing::waitForAFreshStep(c.timeStep);
        if (c.writtenHere) {
            SnapshotLog::write(file, one);
        } else {
            testing::writeFile(file, SnapshotLog::encode(one));
            EXPECT_EQ(*SnapshotLog::read(file).entries, one) << c.name;
        }
        // A second read of the unchanged file must still give one.
        EXPECT_EQ(*SnapshotLog::read(file).entries, one) << c.name;

        // other differs from one only in "one" versus "two", so its text has the same length; only
        // the content tells them apart.
        testing::writeFile(file, SnapshotLog::encode(other));
        auto reread = SnapshotLog::read(file);
        ASSERT_EQ(reread.status, SnapshotLog::ReadResult::Status::read) << c.name;
        EXPECT_EQ(*reread.entries, other) << c.name;
    }
}

} // namespace
} // namespace plumet
