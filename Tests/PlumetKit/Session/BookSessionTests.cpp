/*
 * Tests BookSession on both history back ends: creating and opening a book, running scripts and
 * whole books as versions, undo, redo, restore and past books, and the engines and checks made
 * over the current book. Most tests take the book, every file in the folder and the history's
 * messages before a call, then compare all three afterwards, so a failing call must leave every
 * one as it was. Sessions come from the fixture's makeBook over folder_, and GetParam() names the
 * history in use. A failing save is simulated through testing::AtEveryWritingPoint, whose hook
 * runs at each point where the session writes to the disk.
 */
#include "Session/BookSession.hpp"

#include "History/Snapshot/SnapshotHistory.hpp"
#include "Model/CommandError.hpp"
#include "Storage/BookIO.hpp"
#include "Storage/BookIOError.hpp"

#include "PlumetKit/Session/SessionFixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <system_error>
#include <vector>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using testing::everyFile;
using testing::GitIsolation;
using testing::messages;
using testing::readFile;
using testing::TemporaryFolder;
using testing::writeFile;

// Each test runs on both histories.
class BookSessionTest : public testing::SessionOnEitherHistory {};

// Every TEST_P of this suite runs twice, once with "git" and once with "built-in"; historyName
// turns the parameter into the instance's name, and the same string is what history().kind()
// reports.
INSTANTIATE_TEST_SUITE_P(BackEnds, BookSessionTest, ::testing::Values("git", "built-in"),
                         testing::historyName);

TEST_P(BookSessionTest, CreateWritesTwoPagesAndStartsTheHistory) {
    auto session = makeBook("fr");
    EXPECT_EQ(session.history().kind(), GetParam());
    // The root is kept absolute and lexically normal, so it compares equal however the fixture's
    // folder path was written.
    EXPECT_EQ(session.root(), fs::absolute(folder_.path()).lexically_normal());

    const Book &book = session.book();
    EXPECT_EQ(book.titleFor("fr"), "Fox");
    EXPECT_THAT(book.languages, ElementsAre("fr"));
    EXPECT_THAT(book.order, ElementsAre("p01", "p02"));
    const Page &picture = book.pages.at("p01");
    EXPECT_EQ(picture.pageTemplate, Template::picture);
    EXPECT_FALSE(picture.image);
    EXPECT_TRUE(picture.blocks.empty());
    const Page &text = book.pages.at("p02");
    EXPECT_EQ(text.pageTemplate, Template::bottom);
    ASSERT_EQ(text.blocks.size(), 1u);
    EXPECT_EQ(text.blocks[0].id, "text");
    EXPECT_EQ(text.blocks[0].fit, Fit::automatic);
    EXPECT_EQ(text.blocks[0].zone, (NRect{0.07, 0.63, 0.86, 0.31}));
    EXPECT_TRUE(text.blocks[0].text.empty());
    // What was written reads back as the same book.
    EXPECT_EQ(BookIO::load(folder_.path()), book);

    EXPECT_THAT(messages(session.history()), ElementsAre("Start of history"));
    // Opening again adds no further first version.
    BookSession again(folder_.path());
    EXPECT_THAT(messages(again.history()), ElementsAre("Start of history"));
}

TEST_P(BookSessionTest, CreateRefusesAFolderThatHoldsABookBeforeWritingAnything) {
    writeFile(folder_ / "book.yaml", "title:\n  en: Mine\npages:\n- p01\n");
    writeFile(folder_ / "pages/p01.yaml", "template: top\n");
    auto before = everyFile(folder_.path());

    // The refusal comes before the history starts, so the folder gains no .git and keeps exactly
    // the files it had.
    EXPECT_THROW(BookSession::create(folder_.path(), "Fox", "en", TrimSize::named("square-8.5")),
                 CommandError);
    EXPECT_EQ(everyFile(folder_.path()), before);
    EXPECT_FALSE(fs::exists(folder_ / ".git"));
}

TEST(BookSessionOpen, FolderWithoutABookFailsAndAnEmptyHistoryGetsOneFirstVersion) {
    GitIsolation isolation;
    TemporaryFolder folder;
    // A folder without book.yaml is not a book; opening it throws and creates no history in it.
    EXPECT_THROW(BookSession{folder.path()}, BookIOError);
    EXPECT_FALSE(fs::exists(folder / ".git"));

    // A book written by hand, never versioned: the first open records it.
    writeFile(folder / "book.yaml", "title:\n  en: Fox\npages:\n- p01\n");
    writeFile(folder / "pages/p01.yaml", "template: bottom\n");
    // A trailing "." and an empty component still give the same normalised root as the plain path.
    BookSession session(folder / "." / "");
    EXPECT_EQ(session.root(), fs::absolute(folder.path()).lexically_normal());
    EXPECT_THAT(messages(session.history()), ElementsAre("Start of history"));
    BookSession again(folder.path());
    EXPECT_THAT(messages(again.history()), ElementsAre("Start of history"));
}

// versionMessage takes the first log line and counts the rest: an empty log gives "Check", one
// line stands alone, and three lines give the first followed by "(+2 more)", that is, the size
// minus one.
TEST(BookSessionVersionMessage, MadeFromTheLog) {
    struct Case {
        std::vector<std::string> log;
        std::string message;
    };
    const Case cases[] = {
        {{}, "Check"},
        {{"Font Andika for the whole book."}, "Font Andika for the whole book."},
        {{"A.", "B."}, "A. (+1 more)"},
        {{"A.", "B.", "C."}, "A. (+2 more)"},
    };
    for (const auto &item : cases)
        EXPECT_EQ(BookSession::versionMessage(item.log), item.message);
}

TEST_P(BookSessionTest, AScriptBecomesOneVersionNamedByItsLogOrItsMessage) {
    auto session = makeBook();
    auto result = session.run("size 20\nfont Andika\nalign left\n");
    EXPECT_THAT(result.log, ElementsAre("Text size 20.0 pt for the whole book.",
                                        "Font Andika for the whole book.", "Text alignment left."));
    ASSERT_TRUE(result.version);
    EXPECT_EQ(result.version->message, "Text size 20.0 pt for the whole book. (+2 more)");
    EXPECT_EQ(session.book().style.size, 20);
    EXPECT_EQ(BookIO::load(folder_.path()), session.book());

    // The third argument names the version outright instead of the message built from the log;
    // history messages come newest first.
    auto named = session.run("size 18", std::nullopt, "Smaller text");
    ASSERT_TRUE(named.version);
    EXPECT_EQ(named.version->message, "Smaller text");
    EXPECT_THAT(messages(session.history()),
                ElementsAre("Smaller text", "Text size 20.0 pt for the whole book. (+2 more)",
                            "Start of history"));
}

// Commands made from values run as the values say: a quote, a line break or
// ">>>" in a text or an id is part of it, never a change of what runs.
TEST_P(BookSessionTest, CommandsMadeFromValuesTakeThemAsTheyStand) {
    auto session = makeBook();
    const std::string text = "He said \"stop\" >>>\n>>>\nsize 40";
    // A ParsedCommand built by hand skips the script parser, so the body's quotes, ">>>" lines and
    // "size 40" all stay text, and the book's size keeps its default.
    ParsedCommand typed{.verb = "text", .args = {"p02", "en"}, .body = text, .line = 1};
    auto result = session.run({typed}, std::nullopt, std::string("Typed"));
    ASSERT_TRUE(result.version);
    EXPECT_EQ(result.version->message, "Typed");
    EXPECT_EQ(*session.book().pages.get("p02")->blocks.front().text.get("en"), text);
    EXPECT_EQ(session.book().style.size, Book().style.size);

    // The first failing command stops the run; nothing is kept.
    Book before = session.book();
    ParsedCommand sized{.verb = "size", .args = {"20"}, .line = 1};
    ParsedCommand unknown{.verb = "bogus", .args = {}, .line = 2};
    try {
        // The size command succeeds first, yet the unknown one after it throws, and the book in
        // memory and on disk stays as it was before the run.
        session.run({sized, unknown});
        ADD_FAILURE() << "an unknown command ran";
    } catch (const CommandError &error) {
        EXPECT_EQ(error.message(), "Unknown command \"bogus\" (line 2).");
    }
    EXPECT_EQ(session.book(), before);
    EXPECT_EQ(BookIO::load(folder_.path()), before);
}

TEST_P(BookSessionTest, AScriptThatChangesNothingMakesNoVersion) {
    auto session = makeBook();
    // Setting the size first makes the later "size 20" a change to nothing, beside a check, an
    // empty script and a comment-only script; the history then ends with two versions, the start
    // and this one.
    session.run("size 20");
    for (const char *script : {"check", "", "# a comment only\n", "size 20"}) {
        auto before = everyFile(folder_.path());
        auto result = session.run(script);
        EXPECT_FALSE(result.version) << script;
        EXPECT_EQ(everyFile(folder_.path()), before) << script;
    }
    EXPECT_EQ(messages(session.history()).size(), 2u);
}

TEST_P(BookSessionTest, EnginesAndChecksFollowTheCurrentBook) {
    auto session = makeBook();
    session.run("size 20\nlanguage add fr");
    // Each engine is new and over the book as it is now.
    EXPECT_EQ(session.engine().book(), session.book());
    EXPECT_EQ(session.engine().root(), session.root());

    // Without a list of languages the check lays out every page in every edition: two pages times
    // "en" and "fr" gives 4 layouts.
    CheckReport every = session.check();
    EXPECT_EQ(every.layouts.size(), 4u); // two pages in two editions
    ASSERT_NE(every.layout("p02", "fr"), nullptr);
    EXPECT_EQ(every.layout("p02", "fr")->size, 20);
    // Page p01 is a picture page made without an image, so its first issue is "no-picture".
    EXPECT_EQ(every.issuesOf("p01").at(0).code, "no-picture");

    // Limiting the check to "fr" halves the layouts to 2, and the English layout of p02 is then
    // not found.
    CheckReport french = session.check(std::vector<std::string>{"fr"});
    EXPECT_EQ(french.layouts.size(), 2u);
    EXPECT_EQ(french.layout("p02", "en"), nullptr);
}

TEST_P(BookSessionTest, TheSharedEngineLastsWhileTheBookStaysTheSame) {
    auto session = makeBook();
    auto engine = session.sharedEngine();
    EXPECT_EQ(session.sharedEngine(), engine);
    EXPECT_EQ(engine->book(), session.book());
    // A run that changes nothing and a reload of an unchanged folder both keep the same engine
    // pointer.
    session.run("check");
    session.reload();
    EXPECT_EQ(session.sharedEngine(), engine) << "an unchanged book keeps its engine";

    Book before = session.book();
    session.run("size 20");
    auto changed = session.sharedEngine();
    EXPECT_NE(changed, engine);
    EXPECT_EQ(changed->book(), session.book());
    // The old engine still holds the book it was made over, so anyone keeping it sees the earlier
    // book rather than the new one.
    EXPECT_EQ(engine->book(), before) << "work still holding the old engine keeps its book";
    session.undo();
    EXPECT_EQ(session.sharedEngine()->book(), before);
}

TEST_P(BookSessionTest, AFailingScriptLeavesBookFilesAndHistoryUntouched) {
    auto session = makeBook();
    session.run("title en <<< Fox >>>");
    const char *scripts[] = {
        // The third command fails after two that succeeded.
        "size 20\nfont Andika\ntemplate 9 top\n",
        "size 20\nfont Andika\nfrobnicate\n",
        // A size that is not a number is refused, never stored.
        "size 20\nfont Andika\nsize nan\n",
        // A body that is never closed: nothing runs at all.
        "size 20\ntext 2 <<< Once upon a time\n",
    };
    // Each script is checked against a fresh snapshot taken just before it runs.
    for (const char *script : scripts) {
        Book book = session.book();
        auto files = everyFile(folder_.path());
        auto log = messages(session.history());
        EXPECT_THROW(session.run(script), CommandError) << script;
        EXPECT_EQ(session.book(), book) << script;
        EXPECT_EQ(everyFile(folder_.path()), files) << script;
        EXPECT_EQ(messages(session.history()), log) << script;
    }
}

// A save that stops before it writes, or half way, leaves the book, its
// pictures and its history as they were.
TEST_P(BookSessionTest, ASaveThatFailsHalfWayPutsTheBookBack) {
    struct Case {
        const char *name;
        std::function<void(const fs::path &root)> obstacle;
        // Run at every writing point of the change until it fails once.
        std::function<void(const fs::path &root)> atWritingPoint;
    };
    const Case cases[] = {
        {"a folder in the new page file's place, refused before anything is written",
         [](const fs::path &root) { writeFile(root / "pages/p03.yaml/keep", "in the way"); },
         [](const fs::path &) {}},
        {"the disk full once the page files are in place, before book.yaml",
         [](const fs::path &) {},
         [](const fs::path &root) {
             // Throws only once the new page's file p03.yaml exists, so the insert-page has
             // already written its page file while book.yaml is still unwritten.
             if (fs::exists(root / "pages/p03.yaml"))
                 throw std::system_error(ENOSPC, std::generic_category(), "book.yaml");
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is emptied and a new book made for each case, so the first case's obstacle
        // cannot reach the second.
        fs::remove_all(folder_.path());
        fs::create_directories(folder_.path());
        auto session = makeBook();
        session.run("title en <<< Fox >>>");
        TemporaryFolder elsewhere;
        writeFile(elsewhere / "fox.png", std::string("\x89PNG\r\n\x1a\n", 8) + "pixels");
        c.obstacle(folder_.path());
        // The obstacle is an edit made outside Talewick: a step records it
        // as a version of its own before it writes, which is not the save
        // under test.
        session.history().recordOutsideChanges({});
        Book book = session.book();
        auto files = everyFile(folder_.path());
        auto log = messages(session.history());
        std::string script = "image 1 " + (elsewhere / "fox.png").string() +
                             "\ntitle en <<< Wolf >>>\ninsert-page after 2\n";
        {
            bool failed = false;
            // The flag keeps the hook from calling into itself. If atWritingPoint returns normally
            // the flag is reset and the next writing point tries again; once it throws, the reset
            // is skipped and the hook stays off for the rest of the run, so the case fails exactly
            // once.
            testing::AtEveryWritingPoint failing([&] {
                if (failed)
                    return;
                failed = true;
                c.atWritingPoint(folder_.path());
                failed = false;
            });
            EXPECT_ANY_THROW(
                session.run(script, std::nullopt, std::nullopt, CommandOrigin::author));
        }
        EXPECT_EQ(session.book(), book);
        EXPECT_EQ(everyFile(folder_.path()), files);
        EXPECT_EQ(messages(session.history()), log);
        EXPECT_EQ(BookIO::load(folder_.path()), book);
    }
}

TEST_P(BookSessionTest, RunWorksInTheGivenOrFirstLanguageElseEnglish) {
    auto session = makeBook("fr");
    session.run("text 2 <<< Bonjour >>>");
    // A language given to run is used even when the book does not list it, so "de" gets its own
    // text beside "fr".
    session.run("text 2 <<< Hallo >>>", "de");
    const auto &text = session.book().pages.at("p02").blocks.at(0).text;
    EXPECT_EQ(text.at("fr"), "Bonjour");
    EXPECT_EQ(text.at("de"), "Hallo");

    Book noLanguages = session.book();
    noLanguages.languages.clear();
    // With no languages left on the book, a run given none writes to "en".
    session.commit(noLanguages, "No editions");
    session.run("text 2 <<< Hello >>>");
    EXPECT_EQ(session.book().pages.at("p02").blocks.at(0).text.at("en"), "Hello");
}

TEST_P(BookSessionTest, OnlyTheAuthorsScriptBringsInPicturesFromOutsideTheBook) {
    auto session = makeBook();
    TemporaryFolder elsewhere;
    writeFile(elsewhere / "fox.png", std::string("\x89PNG\r\n\x1a\n", 8) + "pixels");
    std::string script = "image 1 " + (elsewhere / "fox.png").string();

    // A script of unknown origin counts as an AI reply's.
    auto files = everyFile(folder_.path());
    EXPECT_THROW(session.run(script), CommandError);
    EXPECT_EQ(everyFile(folder_.path()), files);

    // The author's script copies the picture in, but its failing second
    // command takes the copy away again.
    EXPECT_THROW(
        session.run(script + "\nfrobnicate", std::nullopt, std::nullopt, CommandOrigin::author),
        CommandError);
    EXPECT_EQ(everyFile(folder_.path()), files);

    // The picture is copied in under its own file name, images/fox.png, and page p01 points at
    // that path.
    auto result = session.run(script, std::nullopt, std::nullopt, CommandOrigin::author);
    ASSERT_TRUE(result.version);
    EXPECT_EQ(session.book().pages.at("p01").image, "images/fox.png");
    EXPECT_TRUE(fs::is_regular_file(folder_ / "images/fox.png"));
}

TEST_P(BookSessionTest, CommitSavesAWholeBookAsOneVersion) {
    auto session = makeBook();
    Book edited = session.book();
    edited.artStyle = "soft watercolour";
    auto version = session.commit(edited, "Settings changed");
    ASSERT_TRUE(version);
    EXPECT_EQ(version->message, "Settings changed");
    EXPECT_EQ(session.book(), edited);
    EXPECT_EQ(BookIO::load(folder_.path()), edited);
    // Committing a book equal to the current one makes no version and returns an empty result.
    EXPECT_FALSE(session.commit(edited, "Again"));
}

TEST_P(BookSessionTest, UndoAndRedoReloadTheBook) {
    auto session = makeBook();
    Book first = session.book();
    // Nothing to undo yet: no version, but the book is read from the folder.
    Book edited = first;
    edited.title.insert_or_assign("en", "Crayon Fox");
    writeFile(folder_ / "book.yaml", BookIO::bookYAML(edited));
    // With nothing to undo there is no version, yet the session still reads the folder again and
    // picks up the title written there by hand.
    EXPECT_FALSE(session.undo());
    EXPECT_EQ(session.book().titleFor("en"), "Crayon Fox");
    writeFile(folder_ / "book.yaml", BookIO::bookYAML(first));
    session.reload();

    session.run("size 20");
    Book changed = session.book();
    auto undone = session.undo();
    ASSERT_TRUE(undone);
    // An undo's version is named "Undo: " followed by the message of the version it takes back; a
    // redo does the same with "Redo: ".
    EXPECT_EQ(undone->message, "Undo: Text size 20.0 pt for the whole book.");
    EXPECT_EQ(session.book(), first);
    EXPECT_EQ(BookIO::load(folder_.path()), first);

    auto redone = session.redo();
    ASSERT_TRUE(redone);
    EXPECT_EQ(redone->message, "Redo: Text size 20.0 pt for the whole book.");
    EXPECT_EQ(session.book(), changed);
    // A second redo finds nothing to redo, returns no version and leaves the book as the first
    // redo made it.
    EXPECT_FALSE(session.redo());
    EXPECT_EQ(session.book(), changed);
}

TEST_P(BookSessionTest, RestoreAndPastBooks) {
    auto session = makeBook();
    Book first = session.book();
    // Just after makeBook, the newest entry of the log is the "Start of history" version, so its
    // id names the first book.
    std::string start = session.history().log(1).at(0).id;
    session.run("size 20");
    session.run("font Andika");

    auto past = session.bookAt(start);
    ASSERT_TRUE(past);
    EXPECT_EQ(*past, first);
    for (const char *unknown :
         {"0000000000000000000000000000000000000000", "ffffffff", "--all", ""})
        EXPECT_FALSE(session.bookAt(unknown)) << unknown;

    // A version the history does not know is the history's error; the book,
    // its files and its versions stay as they were.
    Book current = session.book();
    auto files = everyFile(folder_.path());
    auto versions = messages(session.history());
    for (const char *unknown : {"0000000000000000000000000000000000000000", "ffffffff", "--all"}) {
        // restore, unlike bookAt, throws for an id the history does not know.
        EXPECT_ANY_THROW(session.restore(unknown, "Back to nowhere")) << unknown;
        EXPECT_EQ(session.book(), current) << unknown;
        EXPECT_EQ(everyFile(folder_.path()), files) << unknown;
        EXPECT_EQ(messages(session.history()), versions) << unknown;
    }

    // A restore becomes a new version carrying the given message, and the restored book is written
    // back to the folder.
    auto back = session.restore(start, "Back to: Start of history");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->message, "Back to: Start of history");
    EXPECT_EQ(session.book(), first);
    EXPECT_EQ(BookIO::load(folder_.path()), first);
}

} // namespace
} // namespace plumet
