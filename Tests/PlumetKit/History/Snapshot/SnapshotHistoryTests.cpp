/*
 * Tests the store that the built-in snapshot history keeps inside a book: a compact log.json array
 * of versions, and an objects folder holding each file's bytes under its SHA-256 digest. The
 * fixture writes a small book one level below a temporary folder, and each test drives a
 * SnapshotHistory over it. Most tests then read the store's files directly. Some rewrite log.json
 * or an object by hand to plant entries, damage or another writer's work, and check that restore,
 * log and commit refuse it or build on it without writing into the book or outside it.
 */
#include "PlumetKit/History/HistoryFixture.hpp"

#include "Support/CoarseFileTimes.hpp"

#include "Model/CommandError.hpp"
#include "Platform/FileSystem.hpp"
#include "Platform/Hash.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <functional>
#include <regex>
#include <set>
#include <thread>

#include <unistd.h>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::readFile;
using testing::writeFile;

class SnapshotStore : public ::testing::Test {
  protected:
    // The book sits one level down, so that a path that climbs out of it
    // still lands inside the temporary folder, where the test can look.
    fs::path root() const { return folder / "book"; }
    fs::path store() const { return root() / ".plumet-history"; }
    // Objects sit flat in this folder, each named by the digest of the bytes it holds.
    fs::path objects() const { return store() / "objects"; }

    // Counts only the folder's direct entries, which is every object since the store keeps them
    // flat.
    std::size_t objectCount() const {
        std::size_t count = 0;
        for ([[maybe_unused]] const auto &entry : fs::directory_iterator(objects()))
            ++count;
        return count;
    }

    // nlohmann::json::parse throws on text that is no JSON, so a test reading a damaged log this
    // way fails loudly.
    nlohmann::json logJSON() const { return nlohmann::json::parse(readFile(store() / "log.json")); }

    // dump() without an indent writes the compact form, the form the store itself writes.
    void writeLogJSON(const nlohmann::json &json) const {
        writeFile(store() / "log.json", json.dump());
    }

    void SetUp() override { testing::writeSmallBook(root()); }

    testing::TemporaryFolder folder;
    SnapshotHistory history{folder / "book"};
};

TEST_F(SnapshotStore, FirstCommitWritesTheStoreInItsFormat) {
    EXPECT_FALSE(fs::exists(store()));
    auto version = history.commit("Line one\nLine two");
    ASSERT_TRUE(version);
    // A version's id is eight lowercase hex digits.
    EXPECT_TRUE(std::regex_match(version->id, std::regex("[0-9a-f]{8}"))) << version->id;

    auto text = readFile(store() / "log.json");
    // JSON escapes the message's line break as \n, so a raw newline in the text could only come
    // from indented output.
    EXPECT_EQ(text.find('\n'), std::string::npos) << "written compactly";
    auto json = nlohmann::json::parse(text);
    ASSERT_TRUE(json.is_array());
    ASSERT_EQ(json.size(), 1u);
    const auto &entry = json[0];
    EXPECT_EQ(entry["id"], version->id);
    EXPECT_EQ(entry["message"], "Line one\nLine two") << "every line is kept";
    EXPECT_TRUE(entry["date"].is_number());
    auto seconds = std::chrono::duration<double>(version->date.time_since_epoch()).count();
    // The date is stored as seconds since the epoch, as a number with a fraction, and must match
    // the returned date to within a microsecond.
    EXPECT_NEAR(entry["date"].get<double>(), seconds, 1e-6);
    auto digest = Hash::sha256Hex(readFile(root() / "pages/p01.yaml"));
    EXPECT_EQ(entry["files"]["pages/p01.yaml"], digest);
    EXPECT_EQ(readFile(objects() / digest), readFile(root() / "pages/p01.yaml"));
    EXPECT_EQ(history.log(1).front(), *version) << "what commit returns is what the log reads";
}

TEST_F(SnapshotStore, StoresEachContentOnce) {
    // Both pages now hold the same bytes, so both entries name one digest and share one object.
    writeFile(root() / "pages/p02.yaml", "template: bottom\n"); // same bytes as p01
    ASSERT_TRUE(history.commit("First"));
    auto before = objectCount();
    EXPECT_EQ(logJSON()[0]["files"]["pages/p01.yaml"], logJSON()[0]["files"]["pages/p02.yaml"]);

    writeFile(root() / "pages/p01.yaml", "template: cloud\n");
    ASSERT_TRUE(history.commit("Second"));
    // Only the new "cloud" bytes add an object.
    EXPECT_EQ(objectCount(), before + 1);
    writeFile(root() / "pages/p01.yaml", "template: bottom\n");
    // The bytes go back to ones the store already holds, so the version is new but its object is
    // reused.
    ASSERT_TRUE(history.commit("Back as it was")) << "an older state is a new version";
    EXPECT_EQ(objectCount(), before + 1) << "and writes no new object";
    for (const auto &entry : fs::directory_iterator(objects()))
        EXPECT_TRUE(Hash::isSHA256Hex(entry.path().filename().string())) << entry.path();
}

TEST_F(SnapshotStore, TracksOnlyTheBooksOwnFiles) {
    writeFile(root() / ".DS_Store", "x");
    writeFile(root() / "images/.DS_Store", "x");
    writeFile(root() / ".git/config", "x");
    writeFile(root() / ".cache/a", "x");
    writeFile(root() / "exports/a.pdf", "x");
    writeFile(root() / "notes/deep/er/file.txt", "x");
    writeFile(folder / "outside/secret.txt", "x");
    fs::create_symlink(folder / "outside", root() / "linked-folder");
    fs::create_symlink(folder / "outside/secret.txt", root() / "linked-file.txt");
    writeFile(root() / std::string("bad-\xff-name.txt"), "x");
    writeFile(root() / std::string("bad-\xfe") / "inner.txt", "x");
    fs::create_directories(root() / "empty-folder");

    // .gitignore is kept while .DS_Store, .git and .cache are not. Exports, links, names that are
    // not valid UTF-8 and empty folders are left out too, and files nested deeply in notes are
    // kept; the list comes back sorted.
    EXPECT_THAT(history.trackedFiles(),
                ElementsAre(".gitignore", "book.yaml", "characters.yaml", "images/p01.png",
                            "notes/deep/er/file.txt", "pages/p01.yaml", "pages/p02.yaml"));
    ASSERT_TRUE(history.commit("First"));
    // The first version records exactly the seven tracked files.
    EXPECT_EQ(logJSON()[0]["files"].size(), 7u);
}

TEST_F(SnapshotStore, CommitFailsOnlyWhenTheBookFolderIsGone) {
    SnapshotHistory missing(folder / "no-such-book");
    // Only a missing book folder makes commit throw. trackedFiles then gives an empty list instead
    // of throwing.
    EXPECT_THROW(missing.commit("First"), std::system_error);
    EXPECT_FALSE(fs::exists(folder / "no-such-book")) << "the folder is not made up";
    EXPECT_THAT(missing.trackedFiles(), IsEmpty());
}

TEST_F(SnapshotStore, PassesOverAnUnreadableSubfolder) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    writeFile(root() / "locked/inner.txt", "x");
    fs::permissions(root() / "locked", fs::perms::none);
    auto version = history.commit("First");
    // Permissions are given back before any assertion, so the temporary folder can still be
    // removed if one fails.
    fs::permissions(root() / "locked", fs::perms::owner_all);
    ASSERT_TRUE(version) << "an unreadable subfolder is passed over";
    EXPECT_EQ(logJSON()[0]["files"].count("pages/p01.yaml"), 1u);
}

TEST_F(SnapshotStore, RefusesUnsafeLogEntriesBeforeWritingAnything) {
    auto first = history.commit("First");
    ASSERT_TRUE(first);
    writeFile(root() / "pages/p01.yaml", "template: cloud\n");
    ASSERT_TRUE(history.commit("Second"));
    auto good = Hash::sha256Hex(readFile(root() / "pages/p02.yaml"));

    struct Case {
        std::string path;
        std::string digest;
    };
    // Each case holds one bad path or digest: paths that climb out, are absolute, lie under .git,
    // the store or a dot folder, or are not in their plain form (doubled slash, leading ./). The
    // bad digests are uppercase, one character short, or a path.
    const std::vector<Case> cases = {
        {"../escaped.txt", good},
        {"pages/../../escaped.txt", good},
        {(folder / "absolute.txt").string(), good},
        {".git/hooks/pre-commit", good},
        {".plumet-history/log.json", good},
        {".cache/planted", good},
        {"pages//p09.yaml", good},
        {"./pages/p09.yaml", good},
        {"pages/p09.yaml", std::string(64, 'A')},
        {"pages/p09.yaml", good.substr(1)},
        {"pages/p09.yaml", "../../../../../../etc/hostname"},
    };
    // Each case starts again from the two good entries and appends a copy of the first under the
    // id feedf00d, carrying one bad file.
    auto pristine = logJSON();
    for (const auto &c : cases) {
        auto json = pristine;
        auto planted = json[0];
        planted["id"] = "feedf00d";
        planted["files"][c.path] = c.digest;
        json.push_back(planted);
        writeLogJSON(json);
        EXPECT_THROW(history.restore("feedf00d"), CommandError) << c.path << " " << c.digest;
        // The page still holds the second version's text, so the refusal came before any file was
        // written.
        EXPECT_EQ(readFile(root() / "pages/p01.yaml"), "template: cloud\n") << c.path;
    }
    EXPECT_FALSE(fs::exists(folder / "escaped.txt"));
    EXPECT_FALSE(fs::exists(folder / "absolute.txt"));
    EXPECT_FALSE(fs::exists(root() / ".git"));
    EXPECT_FALSE(fs::exists(root() / ".cache"));

    // The newest version's paths decide what is removed: they are checked too.
    writeFile(folder / "victim.txt", "keep me");
    auto json = pristine;
    // json[1] is the newest version, "Second". Going back to First would remove this path, since
    // First lacks it, so the check must cover it as well.
    json[1]["files"]["../victim.txt"] = good;
    writeLogJSON(json);
    EXPECT_THROW(history.restore(first->id), CommandError);
    EXPECT_EQ(readFile(folder / "victim.txt"), "keep me");
}

TEST_F(SnapshotStore, RestoreChecksEveryStoredCopy) {
    auto first = history.commit("First");
    ASSERT_TRUE(first);
    writeFile(root() / "pages/p01.yaml", "template: cloud\n");
    ASSERT_TRUE(history.commit("Second"));
    auto picture = Hash::sha256Hex(readFile(root() / "images/p01.png"));
    // The object keeps the picture's digest as its name but no longer holds the picture's bytes.
    writeFile(objects() / picture, "not the picture");

    try {
        history.restore(first->id);
        FAIL() << "a damaged copy was restored";
    } catch (const CommandError &error) {
        EXPECT_THAT(error.message(), ::testing::HasSubstr("images/p01.png"));
    }
    EXPECT_EQ(readFile(root() / "pages/p01.yaml"), "template: cloud\n") << "nothing was written";
    // Reading the damaged copy gives nothing, while the undamaged page in that version still
    // reads.
    EXPECT_EQ(history.source(first->id)->data("images/p01.png"), std::nullopt);
    EXPECT_TRUE(history.source(first->id)->data("pages/p02.yaml").has_value());
}

TEST_F(SnapshotStore, RestoreDoesNotWriteThroughALinkedFolder) {
    auto first = history.commit("First");
    ASSERT_TRUE(first);
    fs::create_directories(folder / "elsewhere");
    fs::remove_all(root() / "images");
    fs::create_directory_symlink(folder / "elsewhere", root() / "images");
    // Writing the picture back would land in the linked folder outside the book, so restore
    // refuses and leaves that folder empty.
    EXPECT_THROW(history.restore(first->id), CommandError);
    EXPECT_TRUE(fs::is_empty(folder / "elsewhere"));
}

TEST_F(SnapshotStore, NewIDsAvoidThoseInTheLog) {
    SnapshotLog::Entries entries({{.id = "aaaaaaaa"}, {.id = "bbbbbbbb"}});
    std::vector<std::string> draws = {"aaaaaaaa", "bbbbbbbb", "aaaaaaaa", "cccccccc"};
    std::size_t next = 0;
    // Draws go on until one is in no log entry: "aaaaaaaa", "bbbbbbbb" and "aaaaaaaa" are taken,
    // so the fourth draw, "cccccccc", is used.
    auto id = SnapshotHistory::freshID(entries, [&] { return draws[next++]; });
    EXPECT_EQ(id, "cccccccc");
    EXPECT_EQ(next, 4u);
}

TEST_F(SnapshotStore, DamagedLogReadsAsEmptyAndIsSetAsideNotOverwritten) {
    ASSERT_TRUE(history.commit("First"));
    // An entry without a "files" key makes the whole log count as damaged.
    const std::string damaged = R"([{"id":"12345678","date":1.5,"message":"no files key"}])";
    writeFile(store() / "log.json", damaged);

    EXPECT_THAT(history.log(10), IsEmpty());
    EXPECT_THAT(history.source("12345678")->list("pages"), IsEmpty());
    EXPECT_THROW(history.restore("12345678"), CommandError);

    // The commit starts a fresh log that holds only itself. The damaged text is moved to a file
    // named log.json.damaged-… rather than written over.
    auto version = history.commit("After the damage");
    ASSERT_TRUE(version);
    EXPECT_THAT(history.log(10), ElementsAre(*version));
    std::vector<std::string> setAside;
    for (const auto &entry : fs::directory_iterator(store())) {
        auto name = entry.path().filename().string();
        if (name.rfind("log.json.damaged-", 0) == 0)
            setAside.push_back(readFile(entry.path()));
    }
    EXPECT_THAT(setAside, ElementsAre(damaged));
}

// A log that is there and cannot be read (one the author cannot open, as
// twik's tests show run as another user, or a folder in its place) is no
// empty history: reading it says so, and no version replaces it with a log
// that lost every version before.
TEST_F(SnapshotStore, ALogThatCannotBeReadIsAnErrorAndKept) {
    ASSERT_TRUE(history.commit("First"));
    fs::path log = store() / "log.json";
    fs::path aside = store() / "log.json.kept";
    fs::rename(log, aside);
    // A folder put where the log file was makes the log exist without being readable.
    fs::create_directory(log);
    writeFile(log / "inside", "not a log\n");

    for (const auto &read : std::vector<std::function<void()>>{
             [&] { history.log(10); },
             [&] { history.contents("12345678"); },
             [&] { history.commit("Second"); },
         }) {
        try {
            read();
            ADD_FAILURE() << "read as an empty history";
        } catch (const CommandError &error) {
            EXPECT_EQ(error.message(), "Cannot read the versions of the book " + root().string() +
                                           ": its log " + log.string() +
                                           " cannot be read (it is not a file).");
        }
    }
    // firstVersion answers with nothing where log, contents and commit throw.
    EXPECT_EQ(history.firstVersion(), std::nullopt);
    EXPECT_EQ(readFile(log / "inside"), "not a log\n");

    fs::remove_all(log);
    fs::rename(aside, log);
    // With the log back in place, its one version reads again.
    EXPECT_EQ(history.log(10).size(), 1u);
}

TEST_F(SnapshotStore, LeavesNoTemporaryFilesBehind) {
    ASSERT_TRUE(history.commit("First"));
    writeFile(root() / "pages/p01.yaml", "template: cloud\n");
    ASSERT_TRUE(history.commit("Second"));
    for (const auto &entry : fs::recursive_directory_iterator(root()))
        EXPECT_EQ(entry.path().string().find(".tmp-"), std::string::npos) << entry.path();
}

// Two programs committing at once must not lose each other's versions: every
// version that a commit reports must be in the log afterwards.
TEST_F(SnapshotStore, ConcurrentCommitsLoseNoVersion) {
    ASSERT_TRUE(history.commit("Start"));
    std::vector<std::string> reported[2];
    auto worker = [this, &reported](int which) {
        // Each thread uses its own SnapshotHistory over the same book, as a second program would.
        SnapshotHistory own(root());
        for (int i = 0; i < 15; ++i) {
            // Each writer changes its own note every round. Its commit may still find nothing new,
            // since the other writer's commit may already have recorded that note, so only commits
            // that return a version are counted.
            writeFile(root() / ("notes/writer" + std::to_string(which) + ".txt"),
                      std::to_string(i));
            if (auto version = own.commit("writer " + std::to_string(which)))
                reported[which].push_back(version->id);
        }
    };
    std::thread first(worker, 0);
    std::thread second(worker, 1);
    first.join();
    second.join();

    std::set<std::string> logged;
    for (const auto &version : history.log(1000))
        logged.insert(version.id);
    for (const auto &ids : reported) {
        for (const auto &id : ids)
            EXPECT_EQ(logged.count(id), 1u) << id;
    }
    // The log holds "Start" plus every reported version, so no version was lost and none appeared
    // twice.
    EXPECT_EQ(logged.size(), 1 + reported[0].size() + reported[1].size());
}

// On a file system of two-second times, another writer's log written in place
// to the same size within the step keeps the stamp of this session's own
// write: the next commit must build on the other writer's log, not on the one
// this session remembers, or the other writer's version is lost.
TEST_F(SnapshotStore, ACommitKeepsAVersionWrittenWithinTheLogsTimeStep) {
    constexpr long long step = 2'000'000'000;
    testing::CoarseFileTimes times(step);
    // Starting at a fresh two-second step lets the commit and the rewrite below fall within one
    // stamp.
    testing::waitForAFreshStep(step);
    auto first = history.commit("First");
    ASSERT_TRUE(first);
    auto before = FileSystem::stamp(store() / "log.json");

    // Their id differs from the first id only in its first character, so the log keeps its size;
    // if the first id already starts with '0', a '1' is used.
    std::string theirs = "0" + first->id.substr(1);
    if (theirs == first->id)
        theirs[0] = '1';
    auto text = readFile(store() / "log.json");
    text.replace(text.find(first->id), theirs.size(), theirs);
    // "Their" has as many letters as "First", so the rewritten log has the same size.
    text.replace(text.find("First"), 5, "Their");
    writeFile(store() / "log.json", text);
    // With size and stamp unchanged, only the log's contents show that another writer wrote it.
    ASSERT_EQ(FileSystem::stamp(store() / "log.json"), before) << "the step is over too soon";

    writeFile(root() / "notes/mine.txt", "mine");
    auto second = history.commit("Mine");
    ASSERT_TRUE(second);
    std::vector<std::string> ids;
    for (const auto &version : history.log(10))
        ids.push_back(version.id);
    // Newest first: this session's version built on theirs, and "First", written over in place, is
    // gone.
    EXPECT_THAT(ids, ElementsAre(second->id, theirs));
}

} // namespace
} // namespace plumet
