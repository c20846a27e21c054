/*
 * Tests for twik's history commands (history, undo, redo and diff), run as the real tool against
 * books made by the fixture. Each test checks what the tool prints against versions read back
 * through the library's BookSession. The fixture adds versions through the library and reads the
 * log newest first. Tests use the git history by default and the built-in history when a
 * ".plumet-history" folder exists before the book is made, including a built-in log damaged on
 * disk.
 */
#include "TwikFixture.hpp"

#include "PlumetKit/History/CraftedRepository.hpp"
#include "PlumetKit/History/HistoryFixture.hpp"
#include "PlumetKit/Session/SessionFixture.hpp"
#include "Session/BookSession.hpp"

#include <gmock/gmock.h>

#include <ctime>

namespace twik::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::StartsWith;

// Keeps a GitIsolation member alive for each test, alongside the TwikTest fixture.
class HistoryCommandTest : public TwikTest {
  protected:
    // Versions made through the library, quicker than one twik run each.
    void commitTitles(const fs::path &root, int count) {
        // Each pass reads the session's current book and commits it with only the English title
        // changed. A count of 3 adds versions "Title 1" to "Title 3" on top of whatever the book
        // already holds.
        plumet::BookSession session(root);
        for (int i = 1; i <= count; ++i) {
            plumet::Book book = session.book();
            book.title["en"] = "Fox " + std::to_string(i);
            session.commit(book, "Title " + std::to_string(i));
        }
    }

    // Opens a fresh session each call, so the log reflects every twik run made since. The entry at
    // index 0 is the newest version.
    std::vector<plumet::Version> versions(const fs::path &root, std::size_t limit = 500) {
        plumet::BookSession session(root);
        return session.history().log(limit);
    }

    plumet::testing::GitIsolation isolation_;
};

// "yyyy-MM-dd HH:mm" of a time point in UTC, shifted by `offsetMinutes`.
std::string minuteText(std::chrono::system_clock::time_point date, int offsetMinutes) {
    // The offset is applied in seconds before the UTC split. For 330 minutes, 19800 s are added,
    // so 12:00 UTC prints as 17:30.
    std::time_t seconds = std::chrono::system_clock::to_time_t(date) + offsetMinutes * 60;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    // Sixteen characters and the terminating NUL fit easily.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &utc);
    return text;
}

TEST_F(HistoryCommandTest, HistoryListsTheNewestFiftyInTheLocalTimeZone) {
    auto root = makeBook();
    commitTitles(root, 52);
    auto all = versions(root);
    // One starting version from makeBook plus the 52 commits makes 53.
    ASSERT_EQ(all.size(), 53u);

    Outcome utc = twik({"history", "book"});
    ASSERT_EQ(utc.status, 0) << utc;
    auto lines = utc.lines();
    // Only the newest 50 of the 53 are listed: "Title 52" down to "Title 3". "Title 2", "Title 1"
    // and the start are left out.
    ASSERT_EQ(lines.size(), 50u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i], all[i].id.substr(0, 8) + "  " + minuteText(all[i].date, 0) + "  " +
                                all[i].message);
    }
    EXPECT_THAT(lines.front(), HasSubstr("  Title 52"));
    EXPECT_THAT(lines.back(), HasSubstr("  Title 3"));

    // Five and a half hours east of UTC, written as a POSIX zone rule so no
    // zone database is needed.
    Outcome east = twik({"history", "book"}, std::nullopt, {{"TZ", "IST-5:30"}});
    ASSERT_EQ(east.status, 0) << east;
    EXPECT_EQ(east.lines().front(),
              all[0].id.substr(0, 8) + "  " + minuteText(all[0].date, 330) + "  Title 52");
}

TEST_F(HistoryCommandTest, UndoAndRedoCommitNewVersionsOrSayThereIsNothingToDo) {
    auto root = makeBook();
    Outcome nothing = twik({"undo", "book"});
    ASSERT_EQ(nothing.status, 0) << nothing;
    EXPECT_EQ(nothing.out, "Nothing to undo.\n");
    EXPECT_EQ(twik({"redo", "book"}).out, "Nothing to redo.\n");
    // Saying there is nothing to do commits nothing, so the start is still the only version.
    EXPECT_EQ(versions(root).size(), 1u);

    ASSERT_EQ(twik({"run", "book", "-", "-m", "Fox text"}, "text p02 <<<\nA fox.\n>>>\n").status,
              0);
    Outcome undo = twik({"undo", "book"});
    ASSERT_EQ(undo.status, 0) << undo;
    EXPECT_EQ(undo.out, "Undo: Fox text\n");
    EXPECT_THAT(plumet::testing::readFile(root / "pages" / "p02.yaml"),
                ::testing::Not(HasSubstr("A fox.")));

    Outcome redo = twik({"redo", "book"});
    ASSERT_EQ(redo.status, 0) << redo;
    EXPECT_EQ(redo.out, "Redo: Fox text\n");
    EXPECT_THAT(plumet::testing::readFile(root / "pages" / "p02.yaml"), HasSubstr("A fox."));
    // Start, the run, the undo and the redo make 4. Undo and redo each add a version rather than
    // moving back in history.
    EXPECT_EQ(versions(root).size(), 4u);
}

TEST_F(HistoryCommandTest, DiffPrintsChangesWithLineBreaksShownInline) {
    auto root = makeBook();
    ASSERT_EQ(twik({"run", "book", "-"}, "text p02 <<<\nOnce a fox.\n>>>\n").status, 0);
    ASSERT_EQ(twik({"run", "book", "-"}, "text p02 <<<\nOnce a red fox.\nIt ran.\n>>>\n").status,
              0);
    auto all = versions(root);
    ASSERT_EQ(all.size(), 3u);
    // The log is newest first, so index 1 is the first run and index 0 the second.
    std::string first = all[1].id.substr(0, 8);
    std::string second = all[0].id.substr(0, 8);

    Outcome toNow = twik({"diff", "book", first});
    ASSERT_EQ(toNow.status, 0) << toNow;
    EXPECT_THAT(toNow.lines(), ElementsAre("• Page 2: text (en)", "  − Once a fox.",
                                           "  + Once a red fox. ⏎ It ran."));

    // Both versions named, the older one second: the change runs backwards.
    Outcome back = twik({"diff", "book", second, first});
    ASSERT_EQ(back.status, 0) << back;
    EXPECT_THAT(back.lines(), ElementsAre("• Page 2: text (en)", "  − Once a red fox. ⏎ It ran.",
                                          "  + Once a fox."));

    // A version against itself, and an empty prefix naming the newest one.
    EXPECT_EQ(twik({"diff", "book", second, second}).out, "");
    // An empty prefix names the newest version, which matches the current book, so there is no
    // change to print.
    EXPECT_EQ(twik({"diff", "book", ""}).out, "");

    // The start has no text at all: only an after text.
    Outcome fromStart = twik({"diff", "book", all[2].id});
    EXPECT_THAT(fromStart.lines(),
                ElementsAre("• Page 2: text (en)", "  + Once a red fox. ⏎ It ran."));
}

TEST_F(HistoryCommandTest, DiffFailsForAVersionItCannotName) {
    auto root = makeBook();
    // The new book has a single version, so the front entry is its start.
    std::string start = versions(root).front().id.substr(0, 8);
    for (auto arguments : {std::vector<std::string>{"diff", "book", "zzzz"},
                           std::vector<std::string>{"diff", "book", start, "zzzz"}}) {
        Outcome run = twik(arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        // The message is the same whether the unknown prefix stands first or second.
        EXPECT_EQ(run.err, "No version zzzz\n");
    }
}

// A received version the history refuses to read is named with the
// history's reason, the path it holds quoted, and nothing is written.
TEST_F(HistoryCommandTest, DiffWithAVersionTheHistoryRefusesSaysWhy) {
    struct Case {
        std::vector<std::string> names; // the crafted file's tree entries
        std::string text;
        const char *why;
    };
    // The third text is 64 MiB of 'x' plus two more bytes, just over the limit, and is reported as
    // 65 MB.
    const Case cases[] = {
        {{"..", "outside", "secret"},
         "evil\n",
         "holds ../outside/secret, which is no file of a book"},
        {{".git", "config"}, "evil\n", "holds .git/config, which is no file of a book"},
        {{"notes.yaml"},
         "#" + std::string(std::size_t(64) << 20, 'x') + "\n",
         "holds notes.yaml of 65 MB, larger than any book file (64 MB)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Each case starts from an empty work folder, so "outside/secret" sits beside the book.
        // The "../outside/secret" entry points at that file, and the test checks afterwards that
        // it is unchanged.
        fs::remove_all(work());
        fs::create_directories(work());
        plumet::testing::writeFile(work() / "outside" / "secret", "the author's own\n");
        auto root = makeBook("text p02 <<<\nA fox.\n>>>\n");
        plumet::GitHistory git(root, plumet::testing::gitProgram);
        std::string crafted = plumet::testing::craftVersion(git, c.names, c.text, "Sender");
        // The later commit takes the tree of the crafted version's parent and has the crafted
        // version as its own parent. HEAD's files are therefore ordinary, and the crafted entries
        // exist only in a version diff must read.
        std::string later = plumet::testing::withoutLineEnd(
            plumet::testing::gitOn(git, {"-c", "user.name=t", "-c", "user.email=t@t", "commit-tree",
                                         crafted + "~1^{tree}", "-p", crafted, "-m", "Later"}));
        plumet::testing::gitOn(git, {"update-ref", "HEAD", later});
        // A listing of every file in the book, taken before the diff runs, proves that a refused
        // version writes nothing.
        auto before = plumet::testing::everyFile(work() / "book");

        Outcome diff = twik({"diff", "book", crafted.substr(0, 8)});
        EXPECT_EQ(diff.status, 1) << diff;
        EXPECT_EQ(diff.out, "");
        EXPECT_THAT(diff.err, HasSubstr("version " + crafted.substr(0, 8) + " " + c.why));
        EXPECT_EQ(plumet::testing::everyFile(work() / "book"), before);
        EXPECT_EQ(plumet::testing::readFile(work() / "outside" / "secret"), "the author's own\n");
    }
}

TEST_F(HistoryCommandTest, TheBuiltInHistoryWorksTheSameWay) {
    // Making the history folder before the book selects the built-in history, which is why no .git
    // folder is expected.
    fs::create_directories(work() / "book" / ".plumet-history");
    auto root = makeBook("text p02 <<<\nA fox.\n>>>\n");
    EXPECT_FALSE(fs::exists(root / ".git"));
    Outcome history = twik({"history", "book"});
    ASSERT_EQ(history.status, 0) << history;
    auto lines = history.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_THAT(lines[0], MatchesRegex("[0-9a-f]{8}  [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}  "
                                       "Page 2: new English text\\."));
    EXPECT_THAT(lines[1], HasSubstr("  Start of history"));
    EXPECT_EQ(twik({"undo", "book"}).out, "Undo: Page 2: new English text.\n");
    Outcome diff = twik({"diff", "book", lines[0].substr(0, 8)});
    EXPECT_THAT(diff.lines(), ElementsAre("• Page 2: text (en)", "  − A fox."));
}

// One log entry dated beyond any calendar makes the built-in log unreadable:
// the next command sets it aside and begins again, and says so once on
// standard error with where the old log was kept.
TEST_F(HistoryCommandTest, ADamagedBuiltInLogIsToldOnceWithWhereItWasKept) {
    fs::create_directories(work() / "book" / ".plumet-history");
    auto root = makeBook("text p02 <<<\nA fox.\n>>>\n");
    auto log = root / ".plumet-history" / "log.json";
    std::string text = plumet::testing::readFile(log);
    auto date = text.find("\"date\":");
    ASSERT_NE(date, std::string::npos);
    // Inserting directly after the 7 characters of "date": puts 1e300 in front of the old value.
    // The erase then removes everything from the end of 1e300 up to the next comma, so "date":123,
    // becomes "date":1e300,.
    text.insert(date + 7, "1e300");
    text.erase(date + 12, text.find(',', date) - (date + 12));
    plumet::testing::writeFile(log, text);

    Outcome first = twik({"history", "book"});
    ASSERT_EQ(first.status, 0) << first;
    std::vector<fs::path> kept;
    // The damaged log is kept under a name beginning "log.json.damaged-", and exactly one such
    // file is expected.
    for (const auto &entry : fs::directory_iterator(root / ".plumet-history"))
        if (entry.path().filename().string().starts_with("log.json.damaged-"))
            kept.push_back(entry.path());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_THAT(first.err, HasSubstr("warning: the book's version history could not be read"));
    EXPECT_THAT(first.err, HasSubstr(kept.front().string()));
    EXPECT_THAT(first.lines(), ElementsAre(::testing::EndsWith("  Start of history")));

    // The first run began a new log, so this run has nothing to warn about.
    Outcome second = twik({"history", "book"});
    ASSERT_EQ(second.status, 0) << second;
    EXPECT_EQ(second.err, "") << "told once";
}

} // namespace
} // namespace twik::testing
