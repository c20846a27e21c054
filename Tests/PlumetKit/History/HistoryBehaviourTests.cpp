// The behaviour every history back end shares, run against both.
#include "HistoryFixture.hpp"

#include "History/BookDiff.hpp"
#include "Model/CommandError.hpp"
#include "Storage/BookIO.hpp"

#include "Support/LongNames.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

namespace plumet {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::readFile;
using testing::writeFile;

// Each test gets its own isolated git configuration, a fresh temporary folder holding the small
// book, and a history from the back end the parameter names. Members are destroyed in reverse
// order, so `history` goes before the folder it works in is removed, and the folder goes before
// the isolation is lifted.
class HistoryBehaviour : public ::testing::TestWithParam<testing::BackEnd> {
  protected:
    void SetUp() override {
        // The book is written before the back end is made, so the history starts over a folder
        // that already holds files but has no version until a test commits.
        testing::writeSmallBook(root());
        history = GetParam().make(root());
    }

    const std::filesystem::path &root() const { return folder.path(); }

    // Gives the messages of at most `limit` versions, in the order `log` returns them, which the
    // tests below expect to be newest first.
    std::vector<std::string> messages(std::size_t limit = 50) const {
        std::vector<std::string> texts;
        for (const auto &version : history->log(limit))
            texts.push_back(version.message);
        return texts;
    }

    // Commits one version in which "state.txt" holds the text.
    Version commitState(const std::string &state, const std::string &message) {
        writeFile(root() / "state.txt", state);
        auto version = history->commit(message);
        // EXPECT rather than ASSERT, so a failed commit marks the test failed but still hands back
        // an empty Version and lets the caller go on.
        EXPECT_TRUE(version.has_value()) << message;
        return version.value_or(Version{});
    }

    std::string state() const { return readFile(root() / "state.txt"); }

    testing::GitIsolation isolation;
    testing::TemporaryFolder folder;
    std::unique_ptr<BookHistory> history;
};

// A commit with nothing changed returns nullopt and adds nothing to the log; an edit and a
// deletion each count as a change.
TEST_P(HistoryBehaviour, CommitRecordsChangesAndReportsNothingChanged) {
    auto first = history->commit("First");
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->message, "First");
    EXPECT_THAT(history->log(10), ElementsAre(*first));

    // The folder still matches "First", so no version is made and the log keeps its single
    // message.
    EXPECT_EQ(history->commit("Nothing new"), std::nullopt);
    EXPECT_THAT(messages(), ElementsAre("First"));

    writeFile(root() / "pages/p01.yaml", "template: top\n");
    EXPECT_TRUE(history->commit("Edit").has_value());
    std::filesystem::remove(root() / "pages/p02.yaml");
    EXPECT_TRUE(history->commit("Delete").has_value());
    EXPECT_THAT(messages(), ElementsAre("Delete", "Edit", "First"));
}

TEST_P(HistoryBehaviour, AllowsAnEmptyMessage) {
    auto version = history->commit("");
    ASSERT_TRUE(version.has_value());
    EXPECT_EQ(version->message, "");
}

// The limit caps how many of the newest versions come back: 0 gives none, and 200 over five
// versions gives all five.
TEST_P(HistoryBehaviour, LogIsNewestFirstAndLimited) {
    EXPECT_THAT(history->log(200), IsEmpty());
    for (const auto *message : {"1", "2", "3", "4", "5"})
        commitState(message, message);
    EXPECT_THAT(messages(1), ElementsAre("5"));
    EXPECT_THAT(messages(3), ElementsAre("5", "4", "3"));
    EXPECT_THAT(messages(0), IsEmpty());
    EXPECT_THAT(messages(200), ElementsAre("5", "4", "3", "2", "1"));
    auto versions = history->log(200);
    // With the comparator `a.date > b.date`, `is_sorted` fails only if a later entry has a newer
    // date than the one before it, so equal dates from commits in the same second still pass.
    EXPECT_TRUE(std::is_sorted(versions.begin(), versions.end(),
                               [](const Version &a, const Version &b) { return a.date > b.date; }));
}

TEST_P(HistoryBehaviour, SourceReadsAVersionWithoutTouchingTheFolder) {
    auto first = history->commit("First");
    ASSERT_TRUE(first);
    writeFile(root() / "pages/p01.yaml", "template: cloud\n");
    writeFile(root() / "pages/p03.yaml", "template: picture\n");
    ASSERT_TRUE(history->commit("Second"));

    // `source` reads the first version without writing to the folder, which the last check shows
    // still holds the later "cloud" page.
    auto old = history->source(first->id);
    EXPECT_EQ(old->data("pages/p01.yaml"), "template: bottom\n");
    EXPECT_EQ(old->data("pages/p03.yaml"), std::nullopt);
    // The picture was never changed after the small book was written, so the current file is the
    // expected old bytes.
    EXPECT_EQ(old->data("images/p01.png"), readFile(root() / "images/p01.png"));
    auto pages = old->list("pages");
    // `list` promises no order, so the names are sorted before comparing.
    std::sort(pages.begin(), pages.end());
    EXPECT_THAT(pages, ElementsAre("p01.yaml", "p02.yaml"));
    EXPECT_THAT(old->list("images"), ElementsAre("p01.png"));
    EXPECT_EQ(readFile(root() / "pages/p01.yaml"), "template: cloud\n");

    // A version the built-in log lacks holds nothing; one git cannot list is
    // not known to hold nothing.
    auto unknown = history->source("0123abcd");
    // The two back ends answer an unknown id differently: the built-in one as an empty version,
    // git by throwing.
    if (history->kind() == "built-in") {
        EXPECT_EQ(unknown->data("book.yaml"), std::nullopt);
        EXPECT_THAT(unknown->list("pages"), IsEmpty());
    } else {
        EXPECT_THROW(unknown->data("book.yaml"), CommandError);
        EXPECT_THROW(unknown->list("pages"), CommandError);
    }
}

// The small book's .gitignore names .cache/ and exports/, and both back ends leave those paths out
// of every version while keeping .gitignore itself.
TEST_P(HistoryBehaviour, LeavesCachesAndExportsOut) {
    writeFile(root() / ".cache/analysis/a.plist", "cache");
    writeFile(root() / "exports/book.pdf", "pdf");
    auto version = history->commit("First");
    ASSERT_TRUE(version);
    auto source = history->source(version->id);
    EXPECT_EQ(source->data(".cache/analysis/a.plist"), std::nullopt);
    EXPECT_EQ(source->data("exports/book.pdf"), std::nullopt);
    EXPECT_TRUE(source->data(".gitignore").has_value());

    writeFile(root() / "exports/book.pdf", "another pdf");
    // A change only to an ignored file is no change, so no version is made.
    EXPECT_EQ(history->commit("Export only"), std::nullopt);
}

TEST_P(HistoryBehaviour, RestoreWritesAVersionAndRemovesOnlyItsLaterFiles) {
    auto first = history->commit("First");
    ASSERT_TRUE(first);
    writeFile(root() / "pages/p01.yaml", "template: cloud\n");
    writeFile(root() / "pages/p03.yaml", "template: picture\n");
    writeFile(root() / "notes/later.txt", "later");
    ASSERT_TRUE(history->commit("Second"));
    // Written after "Second", in an ignored folder, this file must survive the restore untouched.
    writeFile(root() / ".cache/analysis/a.plist", "cache");

    history->restore(first->id);

    EXPECT_EQ(readFile(root() / "pages/p01.yaml"), "template: bottom\n");
    EXPECT_FALSE(std::filesystem::exists(root() / "pages/p03.yaml"));
    EXPECT_FALSE(std::filesystem::exists(root() / "notes/later.txt"));
    EXPECT_TRUE(std::filesystem::is_directory(root() / "notes")) << "emptied folders stay";
    EXPECT_EQ(readFile(root() / ".cache/analysis/a.plist"), "cache");
    EXPECT_THAT(messages(), ElementsAre("Second", "First")) << "restore makes no version";
    // The restored folder differs from "Second", so this commit makes a version, and that version
    // lacks the later page.
    EXPECT_TRUE(history->commit("Back to: First"));
    EXPECT_EQ(history->source(history->log(1).front().id)->data("pages/p03.yaml"), std::nullopt);
}

// An unknown id throws a CommandError whose message depends on the back end, and the throw comes
// before anything is written: the later page and the log stay as they were.
TEST_P(HistoryBehaviour, RestoreOfAnUnknownVersionFailsAndChangesNothing) {
    ASSERT_TRUE(history->commit("First"));
    writeFile(root() / "pages/p03.yaml", "template: picture\n");
    ASSERT_TRUE(history->commit("Second"));
    try {
        history->restore("abcdef12");
        // Reached only if restore returned instead of throwing.
        FAIL() << "an unknown version was restored";
    } catch (const CommandError &error) {
        if (history->kind() == "built-in")
            EXPECT_EQ(error.message(), "No version abcdef12.");
        else
            EXPECT_THAT(error.message(), HasSubstr("Cannot read version abcdef12 of the book"));
    }
    EXPECT_EQ(readFile(root() / "pages/p03.yaml"), "template: picture\n");
    EXPECT_THAT(messages(), ElementsAre("Second", "First"));
}

// Undo and redo are versions in their own right. From S A B C, two undos record "Undo: C" (folder
// B) and "Undo: B" (folder A), and a redo records "Redo: B" (folder B). One undo, of C, is still
// outstanding, so the depth is 1 and both directions stay open.
TEST_P(HistoryBehaviour, UndoAndRedoWalkTheChainWithTheirMessages) {
    commitState("S", "S");
    commitState("A", "A");
    commitState("B", "B");
    commitState("C", "C");
    EXPECT_TRUE(history->canUndo());
    EXPECT_FALSE(history->canRedo());

    auto undone = history->undo();
    ASSERT_TRUE(undone);
    EXPECT_EQ(undone->message, "Undo: C");
    EXPECT_EQ(state(), "B");
    ASSERT_TRUE(history->undo());
    EXPECT_EQ(state(), "A");
    EXPECT_TRUE(history->canRedo());

    auto redone = history->redo();
    ASSERT_TRUE(redone);
    EXPECT_EQ(redone->message, "Redo: B");
    EXPECT_EQ(state(), "B");
    EXPECT_EQ(history->undoState().depth, 1u);
    EXPECT_TRUE(history->canRedo());
    EXPECT_TRUE(history->canUndo());
    EXPECT_THAT(messages(), ElementsAre("Redo: B", "Undo: B", "Undo: C", "C", "B", "A", "S"));

    // A new commit after an undo ends the redo chain, and undo from D brings back B, the state the
    // folder held before D.
    commitState("D", "D");
    EXPECT_FALSE(history->canRedo());
    EXPECT_EQ(history->redo(), std::nullopt);
    ASSERT_TRUE(history->undo());
    EXPECT_EQ(state(), "B");
}

// Undo and redo first read only the newest versions: a run of undos longer
// than that still finds the version it points to.
TEST_P(HistoryBehaviour, UndoAndRedoReachPastALongRunOfUndos) {
    auto named = [](int n) {
        std::string name = "V";
        name += std::to_string(n);
        return name;
    };
    // Versions V0 to V23; the loop below then undoes 21 times, from V23 down to V2.
    constexpr int versions = 24;
    for (int n = 0; n < versions; ++n)
        commitState(std::to_string(n), named(n));
    for (int n = versions - 2; n >= 2; --n) {
        auto undone = history->undo();
        ASSERT_TRUE(undone) << "undo to " << n;
        EXPECT_EQ(undone->message, "Undo: " + named(n + 1));
        EXPECT_EQ(state(), std::to_string(n));
    }
    for (int n = 3; n <= 5; ++n) {
        auto redone = history->redo();
        ASSERT_TRUE(redone) << "redo to " << n;
        EXPECT_EQ(redone->message, "Redo: " + named(n));
        EXPECT_EQ(state(), std::to_string(n));
    }
    // Trace: 21 undos leave the folder at V2, and three redos bring it to V5, which is 23 − 5 = 18
    // undos below V23, the count the expression gives.
    EXPECT_EQ(history->undoState().depth, std::size_t(versions - 1 - 5));
}

// What undo and redo record is the folder as they leave it, which is the
// version they bring back: files that version lacks are gone (their folders
// stay), files it has are back, and nothing is left over for a next commit.
TEST_P(HistoryBehaviour, UndoAndRedoOfAddedAndRemovedFilesRecordTheFolderExactly) {
    // `before` and `after` are the versions that undo and redo must match file for file.
    auto before = commitState("S", "S");
    writeFile(root() / "notes/added.txt", "added");
    writeFile(root() / "images/p02.png", "a second picture");
    std::filesystem::remove(root() / "pages/p02.yaml");
    auto after = commitState("S", "Added and removed");

    auto undone = history->undo();
    ASSERT_TRUE(undone);
    EXPECT_FALSE(std::filesystem::exists(root() / "notes/added.txt"));
    EXPECT_FALSE(std::filesystem::exists(root() / "images/p02.png"));
    EXPECT_TRUE(std::filesystem::is_directory(root() / "notes")) << "emptied folders stay";
    EXPECT_EQ(readFile(root() / "pages/p02.yaml"), "template: top\n");
    // Compares recorded contents rather than ids, since the undo is a new version that holds what
    // `before` held.
    EXPECT_EQ(history->contents(undone->id), history->contents(before.id));
    // If the undo had left the folder differing from what it recorded, this commit would find
    // something to record.
    EXPECT_EQ(history->commit("left over"), std::nullopt);

    auto redone = history->redo();
    ASSERT_TRUE(redone);
    EXPECT_EQ(readFile(root() / "notes/added.txt"), "added");
    EXPECT_EQ(readFile(root() / "images/p02.png"), "a second picture");
    EXPECT_FALSE(std::filesystem::exists(root() / "pages/p02.yaml"));
    EXPECT_EQ(history->contents(redone->id), history->contents(after.id));
    EXPECT_EQ(history->commit("left over"), std::nullopt);
    // The redo is itself the newest version in the log.
    EXPECT_EQ(history->log(1).front(), *redone);
}

// With no versions, the queries make nothing, not even the built-in back end's .plumet-history
// folder; with one version there is still nothing before it to undo.
TEST_P(HistoryBehaviour, NothingToUndoOrRedoTouchesNothing) {
    EXPECT_FALSE(history->canUndo());
    EXPECT_FALSE(history->canRedo());
    EXPECT_EQ(history->undo(), std::nullopt);
    EXPECT_EQ(history->redo(), std::nullopt);
    EXPECT_THAT(history->log(10), IsEmpty());
    EXPECT_FALSE(std::filesystem::exists(root() / ".plumet-history"));

    commitState("S", "S");
    EXPECT_FALSE(history->canUndo());
    EXPECT_EQ(history->undo(), std::nullopt);
    EXPECT_THAT(messages(), ElementsAre("S"));
}

TEST_P(HistoryBehaviour, UndoToTheSameStateMakesNoVersion) {
    commitState("1", "S");
    commitState("2", "A");
    commitState("3", "B");
    // A typed message that starts like an undo counts as one: the walk now
    // says the folder holds A, and undo would bring back S, which the folder
    // already holds.
    commitState("1", "Undo: typed by hand");
    // Undo returns nullopt, leaves the folder alone and adds no version.
    EXPECT_EQ(history->undo(), std::nullopt);
    EXPECT_EQ(state(), "1");
    EXPECT_EQ(messages().front(), "Undo: typed by hand");
}

// Before undo overwrites the folder, the hand edits are kept as their own version; undo then
// undoes that version and brings back B.
TEST_P(HistoryBehaviour, HandEditsAreKeptBeforeUndoOverwritesThem) {
    commitState("A", "A");
    commitState("B", "B");
    writeFile(root() / "state.txt", "edited by hand");
    writeFile(root() / "images/dropped.png", "copied in by hand");

    auto undone = history->undo();
    ASSERT_TRUE(undone);
    EXPECT_EQ(undone->message, "Undo: Changes made outside Talewick");
    EXPECT_EQ(state(), "B");
    EXPECT_EQ(readFile(root() / "images/dropped.png"), "copied in by hand")
        << "a file added by hand stays, like any file the history never had";
    // The newest version is the undo, so the one before it, `back()` of the two, is the kept hand
    // edits.
    auto kept = history->log(2).back();
    EXPECT_EQ(kept.message, "Changes made outside Talewick");
    EXPECT_EQ(history->source(kept.id)->data("state.txt"), "edited by hand");
    EXPECT_EQ(history->commit("left over"), std::nullopt) << "the undo recorded the folder";
}

TEST_P(HistoryBehaviour, HandEditsAreKeptBeforeRedoAndGoingBack) {
    auto a = commitState("A", "A");
    commitState("B", "B");
    ASSERT_TRUE(history->undo());
    writeFile(root() / "state.txt", "edited after undo");
    // After the undo, the hand edit is recorded as the newest version, which ends the redo chain,
    // so redo has nothing to do and the edit stays in the folder.
    EXPECT_EQ(history->redo(), std::nullopt) << "the hand edit is the newest change now";
    EXPECT_EQ(state(), "edited after undo");
    EXPECT_EQ(messages().front(), "Changes made outside Talewick");

    writeFile(root() / "state.txt", "edited again");
    // Restore also keeps hand edits as a version first, and since restore makes no version of its
    // own, that kept version is the newest.
    history->restore(a.id);
    EXPECT_EQ(state(), "A");
    auto kept = history->log(1).front();
    EXPECT_EQ(history->source(kept.id)->data("state.txt"), "edited again");
}

// A book saved through BookIO and committed loads back from a version equal to what was saved, and
// BookDiff against the current folder reports the new page before the text change.
TEST_P(HistoryBehaviour, OldVersionsLoadAsBooksAndCompare) {
    Book book;
    book.title.emplace("en", "Fox");
    book.order = {"p01", "p02"};
    for (const auto *id : {"p01", "p02"}) {
        Page page{.id = id, .pageTemplate = Template::bottom};
        page.blocks.push_back(TextBlock{.id = "b1", .zone = NRect{0.1, 0.65, 0.8, 0.3}});
        page.blocks[0].text.emplace("en", std::string("The fox on ") + id);
        book.pages.emplace(id, page);
    }
    BookIO::save(book, root());
    auto first = history->commit("First");
    ASSERT_TRUE(first);

    Book edited = book;
    edited.pages.get("p02")->blocks[0].text["en"] = "The red fox";
    edited.order.push_back("p03");
    edited.pages.emplace("p03", Page{.id = "p03"});
    BookIO::save(edited, root());
    auto second = history->commit("Second");
    ASSERT_TRUE(second);

    auto old = BookIO::load(*history->source(first->id));
    EXPECT_EQ(old, book);
    EXPECT_EQ(BookIO::load(*history->source(second->id)), edited);
    EXPECT_EQ(BookDiff::changes(old, BookIO::load(root())),
              (std::vector<Change>{
                  Change{"", "p03", "New page 3", std::nullopt, std::nullopt},
                  Change{"", "p02", "Page 2: text (en)", "The fox on p02", "The red fox"}}));
}

// Files whose names take all the room a name has go and come back with
// every undo and redo, each written, replaced and removed as any other, and
// nothing the writing used is left in the folder.
TEST_P(HistoryBehaviour, FilesOfTheLongestNamesGoAndComeBack) {
    // The names from `testing::longNames()` go in the images folder, and each file's text ends
    // with its name's length, so a file swapped with another of a different length would be
    // caught.
    commitState("S", "Start");
    const std::vector<std::string> names = testing::longNames();
    auto write = [&](const std::string &text) {
        for (const std::string &name : names)
            writeFile(root() / "images" / name, text + " " + std::to_string(name.size()));
    };
    auto holds = [&](const std::optional<std::string> &text) {
        for (const std::string &name : names) {
            SCOPED_TRACE(std::to_string(name.size()) + " bytes");
            if (text)
                EXPECT_EQ(readFile(root() / "images" / name),
                          *text + " " + std::to_string(name.size()));
            else
                EXPECT_FALSE(std::filesystem::exists(root() / "images" / name));
        }
    };
    write("first");
    ASSERT_TRUE(history->commit("Added"));
    write("second");
    ASSERT_TRUE(history->commit("Replaced"));

    struct Step {
        const char *name;
        std::function<std::optional<Version>()> step;
        std::optional<std::string> holds;
    };
    const Step steps[] = {
        {"undo of the replacement", [&] { return history->undo(); }, "first"},
        {"undo of the addition", [&] { return history->undo(); }, std::nullopt},
        {"redo of the addition", [&] { return history->redo(); }, "first"},
        {"redo of the replacement", [&] { return history->redo(); }, "second"},
        {"undo again", [&] { return history->undo(); }, "first"},
        {"undo again to none", [&] { return history->undo(); }, std::nullopt},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        // Each step must make a version, and the folder must then hold each long-named file with
        // the step's text, or none of them.
        EXPECT_TRUE(step.step());
        holds(step.holds);
        // Nothing left to commit shows the step recorded the folder exactly as it left it.
        EXPECT_EQ(history->commit("left over"), std::nullopt) << "the step recorded the folder";
    }
    // No `.tmp-` file may be left anywhere in the book folder after writing files under names this
    // long.
    for (const auto &entry : testing::everyEntry(root()))
        EXPECT_EQ(entry.first.find(".tmp-"), std::string::npos) << entry.first;
}

// Runs every test once per back end; `backEndName` gives the suffix, "snapshot" or "git", in each
// test's name.
INSTANTIATE_TEST_SUITE_P(BothBackEnds, HistoryBehaviour,
                         ::testing::Values(testing::snapshotBackEnd(), testing::gitBackEnd()),
                         testing::backEndName);

} // namespace
} // namespace plumet
