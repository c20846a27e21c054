#include "Session/BookSession.hpp"

#include "History/BookHistory.hpp"
#include "Model/CommandError.hpp"
#include "Storage/BookIO.hpp"

#include "PlumetKit/Session/SessionFixture.hpp"
#include "Support/CoarseFileTimes.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using testing::messages;
using testing::readFile;
using testing::writeFile;

constexpr const char *outside = BookHistory::outsideChangesMessage;

class OutsideChanges : public testing::SessionOnEitherHistory {};

INSTANTIATE_TEST_SUITE_P(BackEnds, OutsideChanges, ::testing::Values("git", "built-in"),
                         testing::historyName);

// Writes a file again and puts its times back as they were, as a careful
// editor or a copy that keeps times does.
void writeKeepingTimes(const fs::path &file, const std::string &text) {
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    writeFile(file, text);
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

// What the author types into a page file by hand between two steps of
// Talewick, and what any later version must still hold of it.
struct HandEdit {
    const char *name;
    // Edits the page file `file` holding `text`; returns the file's bytes
    // after the edit.
    std::function<std::string(const fs::path &file, const std::string &text)> make;
    // The page's text once the edit is read as a book.
    const char *pageText;
    // Made within the time step of the version before it.
    bool withinOneStep = false;
};

// A step of Talewick that writes the book's files, each run by a session
// opened afresh after the edit, as the command-line tool does.
struct Step {
    const char *name;
    std::function<void(BookSession &session, const std::string &first)> take;
};

// Whatever the author types into the book's files by hand, a comment the
// writer would drop or a same-size edit whose time is put back (as on a file
// system that keeps times in two-second steps and dates changes by them), is
// recorded as a version of its own before any step of Talewick writes over
// it: a run, a whole book committed, undo and going back. A run then works
// on the book as the folder holds it, so its own version carries the edit.
TEST_P(OutsideChanges, AHandEditIsAVersionBeforeAnyStepWritesOverIt) {
    constexpr long long twoSeconds = 2'000'000'000;
    const HandEdit edits[] = {
        {"a comment line typed into a page file",
         [](const fs::path &file, const std::string &text) {
             std::string edited = text + "# the fox is red on page two\n";
             writeFile(file, edited);
             return edited;
         },
         "Old text."},
        {"a word typed over, the same size, its time put back",
         [](const fs::path &file, const std::string &text) {
             std::string edited = text;
             auto at = edited.find("Old text.");
             EXPECT_NE(at, std::string::npos);
             edited.replace(at, 9, "Odd text.");
             writeKeepingTimes(file, edited);
             return edited;
         },
         "Odd text.", true},
    };
    const Step steps[] = {
        {"run", [](BookSession &session,
                   const std::string &) { session.run("size 24", std::nullopt, "The run"); }},
        {"commit of a whole book",
         [](BookSession &session, const std::string &) {
             Book book = session.book();
             book.artStyle = "soft watercolour";
             session.commit(book, "The commit");
         }},
        {"undo", [](BookSession &session, const std::string &) { session.undo(); }},
        {"going back", [](BookSession &session,
                          const std::string &first) { session.restore(first, "Back to: Start"); }},
    };
    testing::CoarseFileTimes times(twoSeconds);
    for (const HandEdit &edit : edits) {
        for (const Step &step : steps) {
            SCOPED_TRACE(std::string(edit.name) + ", then " + step.name);
            fs::remove_all(folder_.path());
            fs::create_directories(folder_.path());
            std::string first;
            {
                auto session = makeBook();
                first = session.history().log(1).front().id;
                if (edit.withinOneStep)
                    testing::waitForAFreshStep(twoSeconds);
                session.run("text 2 <<<\nOld text.\n>>>", std::nullopt, "Text");
            }
            const fs::path page = folder_ / "pages/p02.yaml";
            const std::string edited = edit.make(page, readFile(page));

            BookSession session(folder_.path());
            auto before = messages(session.history());
            try {
                step.take(session, first);
            } catch (const CommandError &error) {
                ADD_FAILURE() << error.message();
            }
            auto after = messages(session.history());
            ASSERT_GE(after.size(), before.size() + 1);
            // The edit, as typed, is the version just above those before.
            auto versions = session.history().log(after.size() - before.size());
            const Version &kept = versions.back();
            EXPECT_EQ(kept.message, outside);
            EXPECT_EQ(session.history().source(kept.id)->data("pages/p02.yaml"), edited);
            if (std::string(step.name) == "run") {
                ASSERT_EQ(after.size(), before.size() + 2);
                EXPECT_EQ(after.front(), "The run");
                Book made = *session.bookAt(session.history().log(1).front().id);
                EXPECT_EQ(made.pages.get("p02")->blocks.at(0).text.at("en"), edit.pageText)
                    << "the run's version lacks the edit";
                EXPECT_EQ(made.style.size, 24);
            }
            EXPECT_EQ(session.book(), BookIO::load(folder_.path()));
        }
    }
}

// An application's session reads the book once and keeps it: a comment
// typed into a page file while it is open is recorded before its next run
// writes the page again, and the run works on the page as typed.
TEST_P(OutsideChanges, AnOpenSessionRecordsWhatWasTypedWhileItWasOpen) {
    auto session = makeBook();
    session.run("text 2 <<<\nOld text.\n>>>");
    const fs::path page = folder_ / "pages/p02.yaml";
    std::string edited = readFile(page);
    edited.replace(edited.find("Old text."), 9, "New words");
    edited += "# typed by hand\n";
    writeFile(page, edited);

    auto result = session.run("text 2 <<<\nNew words and more.\n>>>", std::nullopt, "More");
    ASSERT_TRUE(result.version);
    auto versions = session.history().log(2);
    EXPECT_EQ(versions[0].message, "More");
    EXPECT_EQ(versions[1].message, outside);
    EXPECT_EQ(session.history().source(versions[1].id)->data("pages/p02.yaml"), edited);
    EXPECT_EQ(session.book().pages.get("p02")->blocks.at(0).text.at("en"), "New words and more.");
}

// Steps that find nothing changed outside Talewick make no version of it,
// whatever they do, and a step that fails still leaves what was typed
// recorded.
TEST_P(OutsideChanges, NothingChangedMakesNoVersionAndAFailedStepKeepsTheEdit) {
    auto session = makeBook();
    session.run("size 20");
    session.run("size 22");
    session.undo();
    session.redo();
    session.commit(session.book(), "Nothing");
    for (const std::string &message : messages(session.history()))
        EXPECT_NE(message, outside);

    const fs::path page = folder_ / "pages/p02.yaml";
    const std::string edited = readFile(page) + "# a note\n";
    writeFile(page, edited);
    auto before = messages(session.history());
    EXPECT_THROW(session.run("size 20\nno-such-verb"), CommandError);
    auto after = messages(session.history());
    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_EQ(after.front(), outside);
    EXPECT_EQ(readFile(page), edited);
}

} // namespace
} // namespace plumet
