// A writer killed at any point of its change (as a crash or a power cut
// would, through PLUMET_CRASH_AT_STEP) leaves the book as its newest version
// or as its whole change once the next command opens it, and the next,
// unrelated run records only its own change.
#include "KilledTwik.hpp"
#include "TwikFixture.hpp"

#include "History/BookHistory.hpp"
#include "History/HistoryFactory.hpp"
#include "Platform/Hash.hpp"
#include "PlumetKit/History/HistoryFixture.hpp"
#include "PlumetKit/History/NoteText.hpp"
#include "PlumetKit/Session/SessionFixture.hpp"
#include "Session/BookSession.hpp"
#include "Storage/BookIO.hpp"

#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>

namespace twik::testing {
namespace {

class CrashRecovery : public TwikTest, public ::testing::WithParamInterface<std::string> {
  protected:
    // The book every step starts from, on the history under test.
    fs::path makeOriginal() {
        if (GetParam() == "built-in")
            fs::create_directories(work() / "book" / ".plumet-history");
        return makeBook(picturesScript());
    }

    static std::map<std::string, std::string> newestFiles(const plumet::BookHistory &history) {
        auto newest = history.log(1);
        return newest.empty() ? std::map<std::string, std::string>{}
                              : history.contents(newest.front().id);
    }

    // Opens the book as the next command does, which finishes what the
    // killed one left, and checks that it is one of the two books, that it
    // is exactly its newest version and that no temporary file is left in it
    // or recorded.
    static void expectOneOf(const fs::path &book, const plumet::Book &before,
                            const plumet::Book &after) {
        plumet::BookSession session(book);
        EXPECT_TRUE(session.book() == before || session.book() == after)
            << "the book is neither its last version nor the whole change";
        for (const auto &[path, id] : newestFiles(session.history()))
            EXPECT_THAT(path, ::testing::Not(::testing::HasSubstr(".tmp-"))) << "recorded";
        for (const auto &entry : fs::recursive_directory_iterator(book)) {
            // The history stores, and the analysis cache, which no version
            // records, are not the book's files.
            auto top = fs::relative(entry.path(), book).begin()->string();
            if (top == ".git" || top == plumet::SnapshotHistory::folderName || top == ".cache")
                continue;
            EXPECT_THAT(entry.path().filename().string(),
                        ::testing::Not(::testing::HasSubstr(".tmp-")));
        }
        EXPECT_FALSE(session.history().commit("left over"))
            << "the folder holds more than its newest version";
        // git finds the newest version in its index and nothing locked,
        // whatever step the killed command was at.
        if (fs::exists(book / ".git")) {
            plumet::testing::AuthorsGit git{book};
            EXPECT_EQ(git({"diff-index", "--cached", "--name-only", "HEAD"}), "")
                << "the index is not the newest version's";
            EXPECT_FALSE(fs::exists(book / ".git/index.lock"));
        }
    }

    // Runs `arguments` (the book named by "BOOK") on fresh copies of
    // `original`, killed at the first, second, … point where it changes
    // something on the disk, until it runs to its end. After each kill the
    // book is `before` or `after`, and an unrelated run records book.yaml
    // alone. Returns how many kills there were.
    int killAtEveryStep(const fs::path &original, std::vector<std::string> arguments,
                        const std::optional<std::string> &input, const plumet::Book &before,
                        const plumet::Book &after) {
        int kills = 0;
        for (int step = 1; step < 200; ++step) {
            SCOPED_TRACE("killed at step " + std::to_string(step));
            std::string name = "step-" + std::to_string(step);
            fs::path book = copyOf(original, name);
            std::vector<std::string> named = arguments;
            std::replace(named.begin(), named.end(), std::string("BOOK"), name);
            Outcome killed = twik(named, input, {{"PLUMET_CRASH_AT_STEP", std::to_string(step)}});
            if (killed.status == 0)
                return kills;
            EXPECT_EQ(killed.status, -1) << killed;
            ++kills;
            waitForGitToEnd(book);
            expectOneOf(book, before, after);

            std::map<std::string, std::string> versionBefore;
            {
                plumet::BookSession session(book);
                versionBefore = newestFiles(session.history());
            }
            Outcome next = twik({"run", name, "-"}, "size 30\n");
            EXPECT_EQ(next.status, 0) << next;
            plumet::BookSession session(book);
            auto versionAfter = newestFiles(session.history());
            EXPECT_THAT(plumet::testing::changedPaths(versionBefore, versionAfter),
                        ::testing::ElementsAre("book.yaml"));
            fs::remove_all(book);
        }
        ADD_FAILURE() << "the command never ran to its end";
        return kills;
    }

    plumet::testing::GitIsolation isolation_;
};

INSTANTIATE_TEST_SUITE_P(BackEnds, CrashRecovery, ::testing::Values("git", "built-in"),
                         [](const auto &info) { return info.param == "git" ? "git" : "builtIn"; });

// A run that copies a picture in, changes two pages, adds a page and an
// edition: fourteen files' worth of change in the words, here five.
const std::string change = "image p01 " + samplePicture("03.jpg").string() +
                           "\ntext p02 <<<\nThe seed grew.\n>>>\n"
                           "insert-page after 2\nlanguage add fr\n";

TEST_P(CrashRecovery, AKilledRunIsPutBackOrWhole) {
    fs::path original = makeOriginal();
    fs::path whole = copyOf(original, "whole");
    ASSERT_EQ(twik({"run", "whole", "-"}, change).status, 0);
    int kills = killAtEveryStep(original, {"run", "BOOK", "-"}, change,
                                plumet::BookIO::load(original), plumet::BookIO::load(whole));
    EXPECT_GE(kills, 8);
}

TEST_P(CrashRecovery, AKilledUndoIsPutBackOrWhole) {
    fs::path original = makeOriginal();
    plumet::Book before = plumet::BookIO::load(original);
    ASSERT_EQ(twik({"run", "book", "-"}, change).status, 0);
    plumet::Book changed = plumet::BookIO::load(original);
    int kills = killAtEveryStep(original, {"undo", "BOOK"}, std::nullopt, changed, before);
    EXPECT_GE(kills, 4);
}

// A run that brings a picture in, killed at every step; the author then puts
// a picture of their own into "images" before the next command. Recovery
// takes out the run's own copy alone, and a run killed once its version was
// recorded is never taken back: the next run records only its own change and
// the author's picture.
TEST_P(CrashRecovery, AKilledRunTakesOutOnlyItsOwnCopyAndNeverARecordedChange) {
    fs::path original = makeOriginal();
    fs::copy_file(samplePicture("03.jpg"), work() / "cover.jpg");
    const std::string cover = "image p01 cover.jpg\ntext p02 <<<\nThe seed grew.\n>>>\n";
    const std::string message = "The cover";
    fs::path whole = copyOf(original, "whole");
    ASSERT_EQ(twik({"run", "whole", "-", "-m", message}, cover).status, 0);
    const plumet::Book before = plumet::BookIO::load(original);
    const plumet::Book after = plumet::BookIO::load(whole);
    const std::string drawing = "images/my-new-drawing.jpg";

    int recordedKills = 0;
    for (int step = 1; step < 200; ++step) {
        SCOPED_TRACE("killed at step " + std::to_string(step));
        std::string name = "step-" + std::to_string(step);
        fs::path book = copyOf(original, name);
        Outcome killed = twik({"run", name, "-", "-m", message}, cover,
                              {{"PLUMET_CRASH_AT_STEP", std::to_string(step)}});
        if (killed.status == 0)
            break;
        ASSERT_EQ(killed.status, -1) << killed;
        waitForGitToEnd(book);
        // What the killed run left, read without recovering anything.
        auto newest = plumet::HistoryFactory::open(book, true)->log(1);
        bool recorded = !newest.empty() && newest.front().message == message;
        recordedKills += recorded;
        fs::copy_file(samplePicture("05.jpg"), book / drawing);

        std::map<std::string, std::string> versionBefore;
        {
            plumet::BookSession session(book);
            EXPECT_TRUE(session.book() == before || session.book() == after);
            if (recorded) {
                EXPECT_TRUE(session.book() == after) << "a recorded change was taken back";
            }
            versionBefore = newestFiles(session.history());
        }
        EXPECT_TRUE(fs::exists(book / drawing)) << "the author's picture was removed";
        Outcome next = twik({"run", name, "-"}, "size 30\n");
        EXPECT_EQ(next.status, 0) << next;
        plumet::BookSession session(book);
        auto versionAfter = newestFiles(session.history());
        EXPECT_THAT(plumet::testing::changedPaths(versionBefore, versionAfter),
                    ::testing::ElementsAre("book.yaml", drawing));
        fs::remove_all(book);
    }
    EXPECT_GE(recordedKills, 1) << "no kill fell between the version and the note's removal";
}

// git's lock file left by a run killed while git worked: until the lock is
// gone no change can be put back, and the half change the folder holds is no
// book to check or export. A stale lock without a waiting change stops no
// reader.
class StaleLock : public TwikTest {
  protected:
    plumet::testing::GitIsolation isolation_;
};

TEST_F(StaleLock, AHalfChangeBehindGitsLockIsNeitherCheckedNorExported) {
    fs::path original = makeBook(picturesScript());
    const plumet::Book before = plumet::BookIO::load(original);
    Outcome checked = twik({"check", "book"});
    const std::string change = "text p02 <<<\nThe seed grew.\n>>>\nsize 24\n";

    // A run killed once it wrote the book's files, before git recorded them.
    fs::path half;
    for (int step = 1; step < 200 && half.empty(); ++step) {
        std::string name = "step-" + std::to_string(step);
        fs::path book = copyOf(original, name);
        Outcome killed =
            twik({"run", name, "-"}, change, {{"PLUMET_CRASH_AT_STEP", std::to_string(step)}});
        ASSERT_EQ(killed.status, -1) << "the run was never killed half way: " << killed;
        waitForGitToEnd(book);
        bool noted = fs::exists(book / ".git/plumet-writing/change");
        if (noted && !(plumet::BookIO::load(book) == before))
            half = book;
    }
    ASSERT_FALSE(half.empty());
    plumet::testing::writeFile(half / ".git/index.lock", "");
    fs::path lockless = copyOf(original, "lockless");
    plumet::testing::writeFile(lockless / ".git/index.lock", "");

    struct Case {
        std::vector<std::string> arguments;
    };
    const Case cases[] = {{{"check", "BOOK"}}, {{"export", "BOOK", "home"}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.front());
        auto with = [&](const fs::path &book) {
            std::vector<std::string> named = c.arguments;
            std::replace(named.begin(), named.end(), std::string("BOOK"), book.filename().string());
            return named;
        };
        auto halfFiles = plumet::testing::everyFile(half);
        Outcome refused = twik(with(half));
        EXPECT_EQ(refused.status, 1) << refused;
        EXPECT_THAT(refused.err, ::testing::HasSubstr("git's lock file"));
        EXPECT_EQ(refused.out, "");
        EXPECT_FALSE(fs::exists(half / "exports"));
        EXPECT_EQ(plumet::testing::everyFile(half), halfFiles) << "the half change was touched";

        Outcome read = twik(with(lockless));
        EXPECT_THAT(read.err, ::testing::Not(::testing::HasSubstr("git's lock file")));
        if (c.arguments.front() == "check") {
            EXPECT_EQ(read.status, checked.status) << read;
            EXPECT_EQ(read.out, checked.out);
        } else {
            ASSERT_EQ(read.status, 0) << read;
            EXPECT_TRUE(fs::exists(read.lines().front()));
        }
    }

    // With the lock gone, the next command puts the half change back.
    fs::remove(half / ".git/index.lock");
    EXPECT_EQ(twik({"check", half.filename().string()}).status, checked.status);
    EXPECT_TRUE(plumet::BookIO::load(half) == before);
}

// A received book whose private folder holds a note no writer of it left:
// every command that opens it sets the note aside, says so, and writes
// nothing outside the book.
class ReceivedNote : public TwikTest {
  protected:
    plumet::testing::GitIsolation isolation_;
};

TEST_F(ReceivedNote, AForeignNoteIsSetAsideWithAWarningAndNothingOutsideIsTouched) {
    fs::path original = makeBook(picturesScript());
    fs::path outside = work() / "outside";
    plumet::testing::writeFile(outside / "x", "original\n");
    plumet::testing::writeFile(
        original / ".git/plumet-writing/change",
        plumet::testing::noteText({{"file", "../outside/x"},
                                   {"before", "evil\n"},
                                   {"after", plumet::Hash::sha256Hex("original\n")}}));
    const std::vector<std::vector<std::string>> commands = {
        {"check", "BOOK"}, {"run", "BOOK", "-"}, {"export", "BOOK", "home"}};
    for (const auto &command : commands) {
        SCOPED_TRACE(command.front());
        fs::path book = copyOf(original, "received-" + command.front());
        std::vector<std::string> named = command;
        std::replace(named.begin(), named.end(), std::string("BOOK"), book.filename().string());
        Outcome opened = twik(named, "size 30\n");
        EXPECT_THAT(opened.err, ::testing::HasSubstr("warning: The book held a note"));
        EXPECT_THAT(opened.err, ::testing::HasSubstr("../outside/x"));
        EXPECT_EQ(plumet::testing::readFile(outside / "x"), "original\n");
        EXPECT_FALSE(fs::exists(book / ".git/plumet-writing/change"));
    }
}

class ExportKills : public TwikTest {
  protected:
    plumet::testing::GitIsolation isolation_;
};

static bool isWholePDF(const std::string &bytes) {
    return bytes.starts_with("%PDF") && bytes.ends_with("%%EOF\n");
}

// An export that is another name of a book file (a hard link a received copy
// of the book may hold) is replaced, not written through; and an export
// killed part way leaves the earlier export of that name whole.
TEST_F(ExportKills, AnExportReplacesItsFileAndAKilledOneLeavesTheEarlierWhole) {
    auto root = makeBook(picturesScript());
    Outcome first = twik({"export", "book", "home"});
    ASSERT_EQ(first.status, 0) << first;
    fs::path exported = first.lines().front();
    ASSERT_TRUE(fs::exists(exported));

    const std::string bookFile = plumet::testing::readFile(root / "book.yaml");
    fs::remove(exported);
    fs::create_hard_link(root / "book.yaml", exported);
    auto started = std::chrono::steady_clock::now();
    Outcome linked = twik({"export", "book", "home"});
    auto took = std::chrono::steady_clock::now() - started;
    ASSERT_EQ(linked.status, 0) << linked;
    EXPECT_EQ(plumet::testing::readFile(root / "book.yaml"), bookFile);
    const std::string earlier = plumet::testing::readFile(exported);
    ASSERT_TRUE(isWholePDF(earlier));
    EXPECT_EQ(twik({"check", "book"}).err.find("missing"), std::string::npos);

    auto span = std::chrono::duration_cast<std::chrono::milliseconds>(took);
    for (int tenth : {2, 4, 6, 8, 9}) {
        SCOPED_TRACE("killed after " + std::to_string(tenth) + " tenths");
        Outcome killed = twik({"export", "book", "home"}, std::nullopt, {}, span * tenth / 10);
        std::string now = plumet::testing::readFile(exported);
        EXPECT_TRUE(now == earlier || isWholePDF(now)) << killed << now.size() << " bytes";
    }
}

// Everything in a folder by its path from there, with its bytes' size and
// digest.
static std::map<std::string, std::string> filesIn(const fs::path &folder) {
    std::map<std::string, std::string> files;
    for (const auto &entry : fs::recursive_directory_iterator(folder)) {
        std::string bytes = plumet::testing::readFile(entry.path());
        files[entry.path().lexically_relative(folder).string()] =
            std::to_string(bytes.size()) + " bytes, " + plumet::Hash::sha256Hex(bytes);
    }
    return files;
}

// Each page picture replaces its file whole: an export of a shorter book
// killed at any point where it changes something on the disk leaves every
// picture the earlier one or the new one, whole, and the earlier book's last
// picture or nothing in its place; the next export leaves the new pictures
// alone in the folder, what the killed one left of its own included, and
// nothing beside it.
TEST_F(ExportKills, AKilledPagePicturesExportLeavesEachPictureTheEarlierOrTheNewOne) {
    auto root = makeBook(picturesScript());
    ASSERT_EQ(twik({"run", "book", "-"}, "insert-page after 2\n").status, 0);
    ASSERT_EQ(twik({"export", "book", "images"}).status, 0);
    fs::path exports = root / "exports";
    fs::path pages = exports / "fox-en-pages";
    const auto earlier = filesIn(pages);
    ASSERT_EQ(earlier.size(), 3u);
    ASSERT_EQ(twik({"run", "book", "-"}, "delete-page 3\n"
                                         "text p01 <<<\nA new text.\n>>>\n"
                                         "text p02 <<<\nAnother new text.\n>>>\n")
                  .status,
              0);
    ASSERT_EQ(twik({"export", "book", "images", "--out", "new-pages"}).status, 0);
    const auto renewed = filesIn(work() / "new-pages");
    ASSERT_EQ(renewed.size(), 2u);
    fs::copy(pages, work() / "earlier-pages");

    int kills = 0;
    for (int step = 1; step < 50; ++step) {
        SCOPED_TRACE("killed at step " + std::to_string(step));
        fs::remove_all(pages);
        fs::copy(work() / "earlier-pages", pages);
        Outcome killed = twik({"export", "book", "images"}, std::nullopt,
                              {{"PLUMET_CRASH_AT_STEP", std::to_string(step)}});
        for (const auto &[name, bytes] : filesIn(pages)) {
            if (name.find(".tmp-") != std::string::npos)
                continue; // what the killed export left of its own
            bool asEarlier = earlier.contains(name) && earlier.at(name) == bytes;
            bool asNew = renewed.contains(name) && renewed.at(name) == bytes;
            EXPECT_TRUE(asEarlier || asNew) << name << " is neither picture";
        }
        if (killed.status == 0)
            break;
        EXPECT_EQ(killed.status, -1) << killed;
        ++kills;
        Outcome next = twik({"export", "book", "images"});
        ASSERT_EQ(next.status, 0) << next;
        EXPECT_EQ(filesIn(pages), renewed);
        for (const auto &entry : fs::directory_iterator(exports))
            EXPECT_EQ(entry.path(), pages) << "left beside the folder";
    }
    EXPECT_EQ(filesIn(pages), renewed);
    EXPECT_GE(kills, 3);
}

} // namespace
} // namespace twik::testing
