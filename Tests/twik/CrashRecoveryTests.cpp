// A writer killed at any point of its change (as a crash or a power cut
// would, through PLUMET_CRASH_AT_STEP) leaves the book as its newest version
// or as its whole change once the next command opens it, and the next,
// unrelated run records only its own change.
#include "TwikFixture.hpp"

#include "History/BookHistory.hpp"
#include "PlumetKit/History/HistoryFixture.hpp"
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

    fs::path copyOf(const fs::path &book, const std::string &name) {
        fs::path copy = work() / name;
        fs::copy(book, copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        return copy;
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
            std::set<std::string> changed;
            for (const auto &[path, id] : versionAfter)
                if (!versionBefore.contains(path) || versionBefore[path] != id)
                    changed.insert(path);
            for (const auto &[path, id] : versionBefore)
                if (!versionAfter.contains(path))
                    changed.insert(path);
            EXPECT_THAT(changed, ::testing::ElementsAre("book.yaml"));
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

// Everything in a folder by its path from there, with its bytes.
static std::map<std::string, std::string> filesIn(const fs::path &folder) {
    std::map<std::string, std::string> files;
    for (const auto &entry : fs::recursive_directory_iterator(folder))
        files[entry.path().lexically_relative(folder).string()] =
            plumet::testing::readFile(entry.path());
    return files;
}

// The page pictures replace their folder whole: an export killed at any
// point where it changes something on the disk leaves the earlier pictures
// or the whole new set, never a mix, and what it left beside the folder goes
// with the next export.
TEST_F(ExportKills, AKilledPagePicturesExportLeavesTheEarlierFolderOrTheNewOne) {
    auto root = makeBook(picturesScript());
    ASSERT_EQ(twik({"export", "book", "images"}).status, 0);
    fs::path exports = root / "exports";
    fs::path pages = exports / "fox-en-pages";
    const auto earlier = filesIn(pages);
    ASSERT_EQ(earlier.size(), 2u);
    ASSERT_EQ(twik({"run", "book", "-"}, "text p01 <<<\nA new text.\n>>>\n"
                                         "text p02 <<<\nAnother new text.\n>>>\n")
                  .status,
              0);
    ASSERT_EQ(twik({"export", "book", "images", "--out", "new-pages"}).status, 0);
    const auto renewed = filesIn(work() / "new-pages");
    ASSERT_EQ(renewed.size(), 2u);
    ASSERT_NE(renewed, earlier);
    fs::copy(pages, work() / "earlier-pages");

    int kills = 0;
    for (int step = 1; step < 50; ++step) {
        SCOPED_TRACE("killed at step " + std::to_string(step));
        fs::remove_all(pages);
        fs::copy(work() / "earlier-pages", pages);
        Outcome killed = twik({"export", "book", "images"}, std::nullopt,
                              {{"PLUMET_CRASH_AT_STEP", std::to_string(step)}});
        auto now = filesIn(pages);
        EXPECT_TRUE(now == earlier || now == renewed) << "a mix of old and new pages";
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
    EXPECT_GE(kills, 3);
}

} // namespace
} // namespace twik::testing
