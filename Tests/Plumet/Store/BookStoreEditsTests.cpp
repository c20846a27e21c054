// The store's edits over real books: scripts, whole books, undo, redo and
// going back, the dragged text place and typed text, dropped pictures; and
// the faults the store mends: typed text is never lost, values never change
// what a command does, only local regular files are dropped.
#include "Store/BookStore.hpp"

#include "Plumet/Support/StoreTesting.hpp"
#include "Support/BookText.hpp"

#include "Desktop/QtText.hpp"
#include "Storage/BookIO.hpp"

#include <QElapsedTimer>
#include <QSignalSpy>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using testing::CountingBeeper;
using ::testing::ElementsAre;
using testing::ExampleBook;
using testing::finishBackgroundWork;
using testing::messages;
using ::testing::StartsWith;
using testing::textOf;
using testing::waitUntil;

// Collects the name of every entry directly inside the book's images folder, as a set so that
// listing order does not matter. The tests compare it before and after a refused drop to show that
// nothing was copied in. std::filesystem::directory_iterator throws if the folder does not exist.
std::set<std::string> pictureFiles(const fs::path &root) {
    std::set<std::string> names;
    for (const auto &entry : fs::directory_iterator(root / "images"))
        names.insert(entry.path().filename().string());
    return names;
}

// Builds a file URL the way a drop from the file manager delivers one, after converting the path
// with Desktop::fromPath.
QUrl fileURL(const fs::path &path) { return QUrl::fromLocalFile(Desktop::fromPath(path)); }

// Returns a picture from the example book shipped under the PLUMET_EXAMPLES_DIR macro, 05.jpg by
// default, so that a drop has a file the store accepts.
fs::path samplePicture(const std::string &name = "05.jpg") {
    return fs::path(PLUMET_EXAMPLES_DIR) / "a-tiny-seed/images" / name;
}

// Opens a fresh three-page example book for each test. The members are built in declaration order:
// example writes the book, store opens it, and page2 then reads the id of the second page from the
// store's book. Reordering them would read an empty or unopened store.
class BookStoreEdits : public ::testing::Test {
  protected:
    BookStoreEdits() : store(example.open()), page2(store.book().order.at(1)) {}
    // Waits for the store's background jobs before the members are destroyed, so no job outlives
    // the store or the example folder.
    ~BookStoreEdits() override { finishBackgroundWork(); }

    ExampleBook example{3};
    BookStore store;
    std::string page2;
};

// Three keys 300 ms apart: keys[0] is about 0, keys[2] about 600, all inside one pause, so the
// three drafts end in a single version.
TEST_F(BookStoreEdits, TypingThreeTimesWithinThePauseMakesOneVersion) {
    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> keys;
    for (const char *text : {"O", "On", "Once"}) {
        store.draftText(page2, "text1", text);
        keys.push_back(clock.elapsed());
        if (keys.size() < 3)
            QTest::qWait(300);
    }
    // A stall of more than 1000 ms between the first and last key could let the pause run out
    // between keys, which would give two versions, so the test skips instead.
    if (keys[2] - keys[0] > 1000)
        GTEST_SKIP() << "the machine stalled between the keys";
    // shown() already has the draft, while the committed book and the versions do not.
    EXPECT_EQ(textOf(store.shown(), page2, "en"), "Once");
    EXPECT_EQ(store.versions().size(), 1u) << "nothing is committed while typing";

    QTest::qWait(800);
    // About 800 ms after the last key. If less than 1100 ms have passed, the pause has not yet run
    // out, so the count must still be one.
    if (clock.elapsed() - keys[2] < 1100) {
        EXPECT_EQ(store.versions().size(), 1u) << "committed before the pause was over";
    }
    ASSERT_TRUE(waitUntil([&] { return store.versions().size() == 2; }));
    // The commit came no sooner than 1100 ms after the last key, so the pause is measured from the
    // last draft, not the first.
    EXPECT_GE(clock.elapsed() - keys[2], 1100);
    EXPECT_THAT(messages(store.versions()),
                ElementsAre("Page 2: edited the English text", "Start of history"));
    EXPECT_EQ(textOf(store.book(), page2, "en"), "Once");
    // Committing clears the draft, so shown() and book() agree again.
    EXPECT_EQ(store.draft(), std::nullopt);
}

// commitText compares the draft with the committed text. Typing back the original gives no
// version, but the draft is still dropped.
TEST_F(BookStoreEdits, TextTypedBackToWhatItWasMakesNoVersion) {
    std::string original = textOf(store.book(), page2, "en");
    store.draftText(page2, "text1", "Something else");
    store.draftText(page2, "text1", original);
    store.commitText(page2, "text1");
    EXPECT_EQ(store.draft(), std::nullopt);
    EXPECT_EQ(store.versions().size(), 1u);
}

TEST_F(BookStoreEdits, AFirstTextInAnEditionIsCommitted) {
    ASSERT_TRUE(store.run("language add xh"));
    store.setLang("xh");
    ASSERT_EQ(textOf(store.book(), page2, "xh"), "<none>");
    store.draftText(page2, "text1", "Molo");
    store.commitText(page2, "text1");
    EXPECT_EQ(store.lastError(), std::nullopt);
    EXPECT_EQ(textOf(store.book(), page2, "xh"), "Molo");
    EXPECT_EQ(store.versions().front().message, "Page 2: edited the Xhosa text");
}

// The canvas drags a text place anywhere; the draft keeps it inside the page
// and the version writes it with four decimals.
TEST_F(BookStoreEdits, DraggedTextPlaceIsClampedAndCommittedAsOneVersion) {
    // dragged is what the canvas sends, shown is the draft after clamping, and committed is what
    // the version writes after rounding.
    struct Case {
        NRect dragged;
        NRect shown;
        NRect committed;
    };
    // Case one: x 0.9 with width 0.5 would pass the right edge, so x becomes 0.5; y -0.2 becomes
    // 0; height 0.01 comes out as 0.02. Case two stays inside the page but is rounded to four
    // decimals, so 0.123456 becomes 0.1235.
    const Case cases[] = {
        {{0.9, -0.2, 0.5, 0.01}, {0.5, 0, 0.5, 0.02}, {0.5, 0, 0.5, 0.02}},
        {{0.123456, 0.654321, 0.3, 0.2},
         {0.123456, 0.654321, 0.3, 0.2},
         {0.1235, 0.6543, 0.3, 0.2}},
    };
    // Counts the versions expected so far, starting at one for "Start of history". Each committed
    // drag adds exactly one.
    std::size_t versions = 1;
    for (const Case &c : cases) {
        store.draftZone(page2, "text1", c.dragged);
        EXPECT_EQ(store.shown().pages.get(page2)->block("text1")->zone, c.shown);
        // The committed book keeps the old zone until commitZone, so it differs from the draft.
        EXPECT_NE(store.book().pages.get(page2)->block("text1")->zone, c.shown);
        EXPECT_EQ(store.versions().size(), versions) << "a drag saves nothing";

        store.commitZone(page2, "text1");
        EXPECT_EQ(store.draft(), std::nullopt);
        ASSERT_EQ(store.versions().size(), ++versions);
        EXPECT_EQ(store.versions().front().message, "Page 2: moved the text place");
        EXPECT_EQ(store.book().pages.get(page2)->block("text1")->zone, c.committed);
    }
    // A drag over a block the page does not have commits nothing.
    store.draftZone(page2, "nothing", {0.1, 0.1, 0.5, 0.5});
    // Committing a zone for a block id the page lacks drops the draft and makes no version.
    store.commitZone(page2, "nothing");
    EXPECT_EQ(store.draft(), std::nullopt);
    EXPECT_EQ(store.versions().size(), versions);
}

// A pending drag is made first, to show that a failed run also throws away the draft.
TEST_F(BookStoreEdits, AFailingScriptChangesNothingAndSaysWhy) {
    Book before = store.book();
    store.draftZone(page2, "text1", {0.1, 0.1, 0.5, 0.5});
    EXPECT_FALSE(store.run("size 20\nfont Andika\n# a comment\nbogus"));
    EXPECT_EQ(store.lastError(), "Unknown command \"bogus\" (line 4).");
    EXPECT_EQ(store.book(), before);
    // The folder is checked as well as the store, so nothing from the failed script was written to
    // disk.
    EXPECT_EQ(BookIO::load(example.root()), before);
    EXPECT_EQ(store.versions().size(), 1u);
    EXPECT_EQ(store.draft(), std::nullopt) << "the view returns to the committed book";
}

// Without a message, a run's version is named from its command; with one, that text is used as the
// name instead.
TEST_F(BookStoreEdits, RunsNameTheirVersionAndKeepTheSelectionOnABook) {
    EXPECT_TRUE(store.run("size 20"));
    EXPECT_EQ(store.versions().front().message, "Text size 20.0 pt for the whole book.");
    EXPECT_TRUE(store.run("size 19", std::string("Smaller")));
    EXPECT_EQ(store.versions().front().message, "Smaller");
    EXPECT_EQ(store.revision(), 3);

    // Deleting the selected page selects the first; nothing selected stays so.
    store.setSelection(store.book().order.at(2));
    // delete-page takes the page's number, not its id. When the selected page goes, the selection
    // moves to the first page.
    ASSERT_TRUE(store.run("delete-page 3"));
    EXPECT_EQ(store.selection(), store.book().order.front());
    store.setSelection(std::nullopt);
    // With nothing selected, deleting a page leaves the selection empty.
    ASSERT_TRUE(store.run("delete-page 2"));
    EXPECT_EQ(store.selection(), std::nullopt);
}

TEST_F(BookStoreEdits, UndoAndRedoWithNothingToDoBeepAndStillReload) {
    CountingBeeper beeper;
    // For the life of standIn the store beeps through the counting beeper, so each beep can be
    // counted.
    Desktop::StandIn<Beeper> standIn(beeper);
    store.undo();
    EXPECT_EQ(beeper.count, 1);
    store.redo();
    EXPECT_EQ(beeper.count, 2);
    EXPECT_EQ(store.versions().size(), 1u);
    // An undo or redo with nothing to do still reloads, so the revision advances even though no
    // version is made.
    EXPECT_EQ(store.revision(), 3) << "each reloads and refreshes";

    ASSERT_TRUE(store.run("insert-page after 3"));
    std::string inserted = store.versions().front().message;
    std::string added = store.book().order.back();
    store.setSelection(added);
    // This undo has something to undo, so the beep count stays at 2. The page it takes away was
    // selected, so the selection falls back to the first page.
    store.undo();
    EXPECT_EQ(beeper.count, 2);
    EXPECT_EQ(store.book().order.size(), 3u);
    EXPECT_EQ(store.selection(), store.book().order.front()) << "the undone page is gone";
    store.redo();
    EXPECT_EQ(store.book().order.size(), 4u);
    // Undo and redo are versions of their own, named after the inserted version and listed newest
    // first.
    EXPECT_THAT(messages(store.versions()), ElementsAre("Redo: " + inserted, "Undo: " + inserted,
                                                        inserted, "Start of history"));
}

TEST_F(BookStoreEdits, GoingBackIsANewVersion) {
    ASSERT_TRUE(store.run("size 20", std::string("Bigger")));
    Version start = store.versions().back();
    // versions().back() is the oldest version. Going back to it adds a new version on top rather
    // than removing any.
    store.restore(start);
    EXPECT_EQ(store.versions().front().message, "Back to: Start of history");
    EXPECT_EQ(store.book().style.size, Book().style.size);
    std::size_t count = store.versions().size();
    // Restoring the state the book already has makes no version, so the count stays the same.
    store.restore(start);
    EXPECT_EQ(store.versions().size(), count) << "the state the book has makes no version";
}

TEST_F(BookStoreEdits, AWholeBookIsCommittedAsOneVersion) {
    Book edited = store.book();
    edited.title["en"] = "A Tinier Seed";
    // The pending drag is discarded by the whole-book commit and does not enter the saved book.
    store.draftZone(page2, "text1", {0.1, 0.1, 0.5, 0.5});
    store.commit(edited, "Book settings");
    EXPECT_EQ(store.book(), edited);
    EXPECT_EQ(store.draft(), std::nullopt);
    EXPECT_EQ(store.versions().front().message, "Book settings");
    // Committing a book equal to the current one makes no version, so the newest message is still
    // "Book settings".
    store.commit(edited, "Again");
    EXPECT_EQ(store.versions().front().message, "Book settings") << "no change, no version";
}

std::string titleOf(const Book &book, const std::string &lang) {
    const std::string *title = book.title.get(lang);
    return title ? *title : "<none>";
}

// Another writer (twik in a terminal) changes the French title and page 2's
// French text while the window is open.
void changeElsewhere(const ExampleBook &example) {
    // Opens a second session on the same folder, which commits one version named "Changed
    // elsewhere". The text between <<< and >>> is the body of page 2's French text.
    BookSession twik = example.open();
    twik.run("title fr Une autre graine\ntext 2 text1 fr <<<\nÉcrit ailleurs.\n>>>", "fr",
             std::string("Changed elsewhere"), CommandOrigin::author);
}

// An operation refused because the book was changed elsewhere, or one that
// failed after the session read the book again, leaves the store on the book
// as it is now: the views show it, and the next save of a whole book made
// from it keeps the other writer's change.
TEST(BookStoreElsewhere, ARefusedChangeLeavesTheStoreOnTheBookReadAgain) {
    // Each case is an operation that fails after the folder changed. The stale whole book is
    // refused, and the script fails on a page that does not exist. In both cases the store must
    // end on the book as it now is on disk.
    struct Case {
        const char *name;
        std::function<void(BookStore &)> refused;
        const char *says;
    };
    const Case cases[] = {
        {"a whole book",
         [](BookStore &store) {
             Book book = store.book();
             book.style.lineHeight = 1.5;
             store.commit(book, "Line spacing");
         },
         "The book was changed elsewhere"},
        {"a script that fails", [](BookStore &store) { EXPECT_FALSE(store.run("delete-page 9")); },
         "No page \"9\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ExampleBook example(3);
        BookStore store(example.open());
        std::string page2 = store.book().order[1];
        // The revision is taken before the other writer, so the test can show afterwards that the
        // views were told to redraw.
        int revision = store.revision();
        changeElsewhere(example);

        c.refused(store);
        ASSERT_TRUE(store.lastError());
        EXPECT_THAT(*store.lastError(), ::testing::HasSubstr(c.says));
        EXPECT_EQ(titleOf(store.book(), "fr"), "Une autre graine");
        EXPECT_EQ(textOf(store.book(), page2, "fr"), "Écrit ailleurs.");
        // The store's book equals the folder's, so it holds the other writer's title and text.
        EXPECT_EQ(store.book(), BookIO::load(example.root()));
        EXPECT_GT(store.revision(), revision) << "the views redraw";
        // The other writer's version reaches the list only after a background read, so the test
        // waits for it.
        EXPECT_TRUE(
            waitUntil([&] { return store.versions().front().message == "Changed elsewhere"; }));

        // The author makes the change once more, from the store's book.
        store.setLastError(std::nullopt);
        Book book = store.book();
        book.style.lineHeight = 1.5;
        // This book is built from the store's book as read again, so saving it keeps the other
        // writer's title and text.
        store.commit(book, "Line spacing");
        EXPECT_EQ(store.lastError(), std::nullopt);
        Book saved = BookIO::load(example.root());
        EXPECT_EQ(titleOf(saved, "fr"), "Une autre graine");
        EXPECT_EQ(textOf(saved, page2, "fr"), "Écrit ailleurs.");
        EXPECT_EQ(saved.style.lineHeight, 1.5);
        finishBackgroundWork();
    }
}

// Text typed and not yet committed goes into the book, into the edition it
// was typed in, before anything else the store does, and when it closes.
TEST(BookStoreTypedText, IsNeverLost) {
    // textStaysInTheBook is false for undo and going back. Those operations take the book back
    // past the typed text, though the typed text was still committed as a version first.
    struct Case {
        const char *name;
        std::function<void(BookStore &, const std::string &page3)> operation;
        bool textStaysInTheBook = true;
    };
    const Case cases[] = {
        {"run", [](BookStore &store, auto &) { store.run("size 20"); }},
        {"run of commands",
         [](BookStore &store, auto &) { store.run({BookStore::command("size", {"20"})}); }},
        {"commit of a book copied before",
         [](BookStore &store, auto &) {
             Book copy = store.book();
             copy.title["en"] = "Another title";
             store.commit(copy, "Book settings");
         }},
        {"undo", [](BookStore &store, auto &) { store.undo(); }, false},
        {"redo", [](BookStore &store, auto &) { store.redo(); }},
        {"going back", [](BookStore &store, auto &) { store.restore(store.versions().back()); },
         false},
        {"a dropped picture",
         [](BookStore &store, auto &page3) {
             store.dropImage(fileURL(samplePicture()), page3, false);
         }},
        {"another edition shown", [](BookStore &store, auto &) { store.setLang("en"); }},
        {"another page selected", [](BookStore &store, auto &page3) { store.setSelection(page3); }},
        {"another panel", [](BookStore &store, auto &) { store.setPanel(SidePanel::check); }},
        {"a sheet", [](BookStore &store, auto &) { store.setSheet(BookSheet::characters); }},
        {"typing into another block",
         [](BookStore &store, auto &page3) { store.draftText(page3, "text1", "Autre"); }},
    };
    for (const Case &c : cases) {
        ExampleBook example(3);
        BookStore store(example.open());
        std::string page2 = store.book().order[1], page3 = store.book().order[2];
        // The draft is typed in the French edition and left uncommitted, so each operation has to
        // commit it before doing anything else.
        store.setLang("fr");
        store.draftText(page2, "text1", "Texte tapé");
        c.operation(store, page3);

        EXPECT_THAT(messages(store.versions()),
                    ::testing::Contains("Page 2: edited the French text"))
            << c.name;
        if (c.textStaysInTheBook) {
            EXPECT_EQ(textOf(store.book(), page2, "fr"), "Texte tapé") << c.name;
            EXPECT_EQ(textOf(BookIO::load(example.root()), page2, "fr"), "Texte tapé") << c.name;
        }
        // The typed text goes only into the edition it was typed in, even when the operation
        // switches the shown edition to English.
        EXPECT_NE(textOf(store.book(), page2, "en"), "Texte tapé") << c.name;
        finishBackgroundWork();
    }

    // A two-page book. The store is destroyed inside the braces with French text still pending,
    // and the reopened session shows that closing the store committed it.
    ExampleBook example(2);
    {
        BookStore store(example.open());
        store.setLang("fr");
        store.draftText(store.book().order[1], "text1", "Dernier mot");
        finishBackgroundWork();
    }
    BookSession reopened = example.open();
    EXPECT_EQ(textOf(reopened.book(), reopened.book().order[1], "fr"), "Dernier mot");
    // log(1) reads only the newest version, which must be the commit of the pending text.
    EXPECT_EQ(reopened.history().log(1).front().message, "Page 2: edited the French text");
}

// The shown edition leaves the book: the store shows the main edition, and
// what the author types next goes there; the edition does not come back.
TEST(BookStoreEditions, AShownEditionThatLeavesTheBookGivesWayToTheMainOne) {
    struct Case {
        const char *name;
        std::function<void(BookStore &, const ExampleBook &)> away;
    };
    // versions().at(1) is the version just before "German edition", because the list is newest
    // first. In the third case the run reads the book again after German was removed elsewhere.
    const Case cases[] = {
        {"undo", [](BookStore &store, auto &) { store.undo(); }},
        {"going back", [](BookStore &store, auto &) { store.restore(store.versions().at(1)); }},
        {"taken out elsewhere, then a change here",
         [](BookStore &store, const ExampleBook &example) {
             BookSession twik = example.open();
             twik.run("language remove de", std::nullopt, std::string("No German"),
                      CommandOrigin::author);
             store.run("size 20");
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ExampleBook example(3);
        BookStore store(example.open());
        std::string page2 = store.book().order[1];
        ASSERT_TRUE(store.run("language add de", std::string("German edition")));
        store.setLang("de");
        c.away(store, example);
        // The shown edition falls back to English, the main edition, once German has left the
        // book.
        EXPECT_EQ(store.lang(), "en");

        store.draftText(page2, "text1", "Typed next.");
        // commitPendingText commits the draft at once, without waiting for the typing pause.
        store.commitPendingText();
        Book saved = BookIO::load(example.root());
        // Only English and French remain on disk: typing after the fallback does not bring German
        // back.
        EXPECT_EQ(saved.languages, (std::vector<std::string>{"en", "fr"}));
        EXPECT_EQ(textOf(saved, page2, "en"), "Typed next.");
        EXPECT_EQ(store.versions().front().message, "Page 2: edited the English text");
        EXPECT_EQ(store.lastError(), std::nullopt);
        finishBackgroundWork();
    }
}

// Text typed in an edition the book does not have as the folder holds it
// when the text is committed (another program took it out meanwhile, or it
// never was one) is not saved: the text would make the edition anew.
TEST(BookStoreEditions, TypedTextNeverMakesAnEdition) {
    struct Case {
        const char *name;
        const char *lang;
        std::function<void(const ExampleBook &)> meanwhile;
        std::vector<std::string> languages;
        const char *says;
    };
    // German is shown without ever having been added. The error still says "no longer in the
    // book", because both cases are judged by the book as the folder holds it at commit time.
    const Case cases[] = {
        {"taken out elsewhere",
         "fr",
         [](const ExampleBook &example) {
             BookSession twik = example.open();
             twik.run("language remove fr", std::nullopt, std::string("No French"),
                      CommandOrigin::author);
         },
         {"en"},
         "The French edition is no longer in the book."},
        {"never in the book",
         "de",
         [](auto &) {},
         {"en", "fr"},
         "The German edition is no longer in the book."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ExampleBook example(3);
        BookStore store(example.open());
        std::string page2 = store.book().order[1];
        store.setLang(c.lang);
        store.draftText(page2, "text1", "Typed.");
        c.meanwhile(example);
        // The other program has already changed the folder before this commit, so the commit
        // checks the edition against what the folder holds now.
        store.commitPendingText();

        Book saved = BookIO::load(example.root());
        EXPECT_EQ(saved.languages, c.languages);
        EXPECT_EQ(textOf(saved, page2, c.lang), "<none>");
        EXPECT_EQ(store.book(), saved);
        EXPECT_EQ(store.draft(), std::nullopt);
        EXPECT_EQ(store.lang(), "en");
        // The reason and the notice that the text was lost are joined by a line break.
        EXPECT_EQ(store.lastError(), std::string(c.says) + "\nThe text you typed was not saved.");
        finishBackgroundWork();
    }
}

// Values the store puts into commands (file names, ids, texts) are values:
// quotes, line breaks and the body's ">>>" change nothing of what runs.
TEST_F(BookStoreEdits, ValuesNeverChangeWhatACommandDoes) {
    // Each text looks like script syntax if pasted raw: a quote, the >>> that ends a body, a line
    // holding "size 40", a <<< and a # comment sign.
    const std::string texts[] = {"He said \"stop\" >>>", "One\n>>>\nsize 40", "<<< still text",
                                 "# not a comment"};
    for (const std::string &text : texts) {
        store.draftText(page2, "text1", text);
        store.commitText(page2, "text1");
        EXPECT_EQ(textOf(store.book(), page2, "en"), text);
        EXPECT_EQ(textOf(BookIO::load(example.root()), page2, "en"), text);
    }
    // The size is still the default, so the "size 40" inside a text never ran as a command.
    EXPECT_EQ(store.book().style.size, Book().style.size);

    // A block whose id holds a quote and blanks.
    Book book = store.book();
    // The block id is changed through a whole-book commit, then used as the block id of a drag.
    book.pages.get(page2)->blocks.front().id = "say \"hi\" now";
    store.commit(book, "Odd block id");
    store.draftZone(page2, "say \"hi\" now", {0.2, 0.2, 0.4, 0.3});
    store.commitZone(page2, "say \"hi\" now");
    EXPECT_EQ(store.lastError(), std::nullopt);
    EXPECT_EQ(store.book().pages.get(page2)->block("say \"hi\" now")->zone,
              (NRect{0.2, 0.2, 0.4, 0.3}));

    // Picture files whose names hold a quote or a line break.
    fs::path folder = fs::temp_directory_path() / "named";
    fs::create_directories(folder);
    for (const std::string name : {"a\" x.png", "two\nlines.png"}) {
        fs::path picture = folder / name;
        fs::copy_file(samplePicture(), picture, fs::copy_options::overwrite_existing);
        store.dropImage(fileURL(picture), page2, false);
        EXPECT_EQ(store.lastError(), std::nullopt) << name;
        // The page's picture is stored as a path relative to the book root, under images/.
        const std::string *image = &*store.book().pages.get(page2)->image;
        EXPECT_THAT(*image, StartsWith("images/")) << name;
        EXPECT_TRUE(fs::is_regular_file(example.root() / *image)) << name;
        EXPECT_EQ(BookIO::load(example.root()), store.book()) << name;
    }
}

// A file that gives no picture is refused when it is chosen or dropped, for
// the page or for the shown edition, with the file and why: nothing is
// copied, no version made, and the page keeps its picture.
TEST_F(BookStoreEdits, AFileThatGivesNoPictureIsRefusedWithItsReason) {
    // Each broken file is dropped twice, once for the whole page and once for the French edition.
    // The book and the images folder must match their starting state after every try.
    fs::path folder = fs::temp_directory_path() / "broken pictures";
    const Book before = store.book();
    const auto files = pictureFiles(example.root());
    store.setLang("fr");
    for (const testing::BrokenPicture &broken : testing::unusablePictures()) {
        fs::path file = testing::writeBroken(broken, folder);
        for (bool perLanguage : {false, true}) {
            SCOPED_TRACE(std::string(broken.kind) + (perLanguage ? ", for French" : ""));
            // The error is cleared before each try, so every message is checked on its own.
            store.setLastError(std::nullopt);
            store.dropImage(fileURL(file), page2, perLanguage);
            EXPECT_EQ(store.lastError(), "The picture file " + file.string() +
                                             " cannot be used: " + broken.reason() + ".");
            EXPECT_EQ(store.versions().size(), 1u);
            EXPECT_EQ(pictureFiles(example.root()), files);
            EXPECT_EQ(store.book(), before);
            EXPECT_EQ(BookIO::load(example.root()), before);
        }
    }
}

// What the file manager drops is brought in only when it is a regular file
// on this computer; anything else is refused, nothing copied, no version.
TEST_F(BookStoreEdits, OnlyLocalRegularFilesAreDropped) {
    // Each refused drop ends in .png, so the name alone gives no reason to refuse it: a folder, a
    // named pipe, a link to a device, a missing file, remote URLs and an empty URL.
    fs::path folder = fs::temp_directory_path() / "drops";
    fs::create_directories(folder / "a folder.png");
    ::mkfifo((folder / "pipe.png").c_str(), 0600);
    fs::create_symlink("/dev/null", folder / "device.png");
    const QUrl refused[] = {
        QUrl("https://example.com/fox.png"),
        QUrl("sftp://host/fox.png"),
        fileURL(folder / "a folder.png"),
        fileURL(folder / "pipe.png"),
        fileURL(folder / "device.png"),
        fileURL(folder / "missing.png"),
        QUrl(),
    };
    // The images folder listing taken before the drops, so each refusal can be shown to copy
    // nothing.
    auto before = pictureFiles(example.root());
    for (const QUrl &url : refused) {
        store.setLastError(std::nullopt);
        store.dropImage(url, page2, false);
        ASSERT_TRUE(store.lastError()) << url.toString().toStdString();
        EXPECT_THAT(*store.lastError(), StartsWith("Only a picture file on this computer"));
        EXPECT_EQ(store.versions().size(), 1u);
        EXPECT_EQ(pictureFiles(example.root()), before);
    }

    store.setLastError(std::nullopt);
    // A real local picture dropped for the whole page is accepted and makes one version named
    // after the page.
    store.dropImage(fileURL(samplePicture()), page2, false);
    EXPECT_EQ(store.versions().front().message, "Page 2: new picture");
    store.setLang("fr");
    // A drop for the shown edition stores the picture under that language, and the version message
    // adds the language code in brackets.
    store.dropImage(fileURL(samplePicture("06.jpg")), page2, true);
    EXPECT_EQ(store.versions().front().message, "Page 2: new picture (fr)");
    EXPECT_TRUE(store.book().pages.get(page2)->images.get("fr"));
    EXPECT_EQ(store.lastError(), std::nullopt);

    // A page id the book does not have is refused and named in the error.
    store.dropImage(fileURL(samplePicture()), "p99", false);
    EXPECT_EQ(store.lastError(), "No page \"p99\".");
}

} // namespace
} // namespace plumet
