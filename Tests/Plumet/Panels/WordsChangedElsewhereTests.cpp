// Words another program writes into a text while the author types over it
// (twik in a terminal, an editor, the author's git switching branches): the
// save never replaces them unseen. They are kept in a version before the
// typed words, and the window says which text it was and that Undo brings
// them back.
#include "Panels/BlockEditor.hpp"
#include "Panels/Disclosure.hpp"
#include "Panels/PageInspector.hpp"
#include "Panels/PictureDescription.hpp"
#include "Window/NoticeBar.hpp"
#include "Window/RightPanel.hpp"

#include "Support/BookText.hpp"

#include "Plumet/Panels/PanelTesting.hpp"
#include "Plumet/Window/WindowTesting.hpp"

#include "History/Snapshot/SnapshotHistory.hpp"
#include "Storage/BookIO.hpp"

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using testing::ExampleBook;
using testing::OpenPanel;
using testing::OpenWindow;
using testing::textOf;

// Runs the author's own git in the book folder.
void git(const fs::path &root, const QStringList &args) {
    QProcess program;
    // git is started by absolute path, and -C makes it run in the book folder whatever the test's
    // working directory. A timeout or a non-zero exit fails the test and prints git's error
    // output.
    program.start("/usr/bin/git", QStringList{"-C", QString::fromStdString(root.string())} + args);
    ASSERT_TRUE(program.waitForFinished(testing::patientMilliseconds()));
    ASSERT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
}

// Says which of page 2's fields both the author and the other program write: the first block's
// English text, or the picture description.
enum class Field { text, description };
// Says how the other words reach the book folder. The case table below pairs these with each
// field.
enum class Writer {
    twikRun,   // a script run in a terminal: a version of its own
    editor,    // the file saved by hand: no version yet
    gitSwitch, // the author's git brings a branch with other words
    otherPage, // another page changed: nothing of this text is replaced
};

// What the other program writes into page 2's field; the other words.
std::string writeElsewhere(const fs::path &root, const std::string &page, Field field,
                           Writer writer) {
    // Every writer uses the same words, so the test can look for them in the notice and in the
    // kept version.
    const std::string words = "Other words, written elsewhere.";
    // The text command names the page, the block "text1" and "en". The picture command names only
    // the page.
    std::string verb = field == Field::text ? "text" : "picture";
    std::vector<std::string> args = field == Field::text
                                        ? std::vector<std::string>{page, "text1", "en"}
                                        : std::vector<std::string>{page};
    switch (writer) {
    case Writer::twikRun:
        // A separate BookSession on the same folder runs the command, as a script in a terminal
        // would.
        BookSession(root).run({BookStore::command(verb, args, words)});
        break;
    case Writer::editor: {
        // Loads the book, changes the field in place and saves it through BookIO, with no session
        // involved. For text, the page must have at least one block.
        Book book = BookIO::load(root);
        Page *changed = book.pages.get(page);
        if (field == Field::text)
            changed->blocks.front().text["en"] = words;
        else
            changed->picture = words;
        BookIO::save(book, root);
        break;
    }
    case Writer::gitSwitch:
        // This writes no words itself. The test has already made the branch "other", holding the
        // words written by twikRun, so switching puts them into the folder.
        git(root, {"switch", "-q", "other"});
        break;
    case Writer::otherPage: {
        // order.at(2) is page 3. Page 2's field is left alone, so the empty return means "no other
        // words" for the checks below.
        std::string page3 = BookIO::load(root).order.at(2);
        BookSession(root).run({BookStore::command("text", {page3, "text1", "en"}, words)});
        return "";
    }
    }
    return words;
}

TEST(WordsChangedElsewhere, AreKeptBeforeTheTypedWordsAndTold) {
    // builtIn creates the SnapshotHistory folder in the book before the window opens. The other
    // cases run without that folder.
    struct Case {
        const char *name;
        bool builtIn;
        Field field;
        Writer writer;
        bool comeBackFirst = false; // the window followed the book before the save
    };
    const Case cases[] = {
        {"text, twik, git", false, Field::text, Writer::twikRun},
        {"text, twik, built-in", true, Field::text, Writer::twikRun},
        {"text, an editor, git", false, Field::text, Writer::editor},
        {"text, an editor, built-in", true, Field::text, Writer::editor},
        {"text, git switch", false, Field::text, Writer::gitSwitch},
        {"text, another page", false, Field::text, Writer::otherPage},
        {"description, twik, git", false, Field::description, Writer::twikRun},
        {"description, twik, built-in", true, Field::description, Writer::twikRun},
        {"description, git switch", false, Field::description, Writer::gitSwitch},
        {"description, the window followed first", false, Field::description, Writer::twikRun,
         true},
        {"description, another page", true, Field::description, Writer::otherPage},
    };
    // Each case builds a fresh four-page example book, so no version, branch or notice carries
    // over from one case to the next.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ExampleBook example(4);
        if (c.builtIn)
            fs::create_directory(example.root() / SnapshotHistory::folderName);
        OpenWindow window(example, SidePanel::page);
        BookStore &store = *window.store;
        const std::string page2 = store.book().order.at(1);
        store.setSelection(page2);
        OpenPanel::settle();
        // The window must be active because the key clicks below go to
        // QGuiApplication::focusWindow().
        window.main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.main.get(), testing::patientMilliseconds()));
        // Reads the case's field from any Book, so the store's book, the folder and a kept version
        // are compared the same way.
        auto field = [&](const Book &book) {
            return c.field == Field::text ? textOf(book, page2) : book.pages.get(page2)->picture;
        };
        if (c.writer == Writer::gitSwitch) {
            // A branch whose page 2 has other words; the author is back on
            // the first one.
            git(example.root(), {"switch", "-q", "-c", "other"});
            writeElsewhere(example.root(), page2, c.field, Writer::twikRun);
            git(example.root(), {"switch", "-q", "-"});
            ASSERT_EQ(BookIO::load(example.root()), store.book());
        }
        // The typed result is built from this. For example, a text "A seed." becomes "A seed. Yes
        // Go".
        const std::string before = field(store.book());
        auto *inspector = window.content->rightPanel()->panelView()->findChild<PageInspector *>();
        ASSERT_TRUE(inspector);

        std::string typed, other;
        if (c.field == Field::text) {
            QPlainTextEdit *editor = inspector->blockEditors().front()->editor();
            editor->setFocus();
            editor->moveCursor(QTextCursor::End);
            // Typing goes before and after the other program writes, so its change lands in the
            // middle of one unsaved edit.
            for (char key : std::string(" Yes"))
                QTest::keyClick(QGuiApplication::focusWindow(), key);
            other = writeElsewhere(example.root(), page2, c.field, c.writer);
            // Still within the pause: the author goes on.
            for (char key : std::string(" Go"))
                QTest::keyClick(QGuiApplication::focusWindow(), key);
            typed = before + " Yes Go";
            EXPECT_EQ(editor->toPlainText().toStdString(), typed);
            // Saves the pending typing now instead of waiting for the pause to end.
            store.commitPendingText();
        } else {
            PictureDescription *description = inspector->pictureDescription();
            description->group()->setOpen(true);
            typed = "A fox asleep in the snow.";
            description->editor()->setPlainText(QString::fromStdString(typed));
            other = writeElsewhere(example.root(), page2, c.field, c.writer);
            // Activating a throwaway window and then the main one again makes the window follow
            // the book. The store then holds the other words while the editor still holds the
            // typed ones.
            if (c.comeBackFirst) {
                QWidget terminal;
                terminal.show();
                terminal.activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(&terminal, testing::patientMilliseconds()));
                window.main->activateWindow();
                ASSERT_TRUE(
                    QTest::qWaitForWindowActive(window.main.get(), testing::patientMilliseconds()));
                OpenPanel::settle();
                ASSERT_EQ(field(store.book()), other) << "the window follows the book";
            }
            // The widget is looked up again rather than reused before it is read and clicked.
            description = inspector->pictureDescription();
            ASSERT_EQ(description->editor()->toPlainText().toStdString(), typed);
            QTest::mouseClick(description->saveButton(), Qt::LeftButton);
        }
        OpenPanel::settle();

        // After the save there is no error, the folder holds the typed words, and the newest
        // version carries the field's own message.
        ASSERT_EQ(store.lastError(), std::nullopt);
        EXPECT_EQ(field(BookIO::load(example.root())), typed);
        EXPECT_EQ(store.versions().front().message, c.field == Field::text
                                                        ? "Page 2: edited the English text"
                                                        : "Page 2: picture description");
        NoticeBar *bar = window.content->noticeBar();
        // Nothing of page 2 was replaced, so no notice appears. continue skips the undo checks
        // that only make sense when something was replaced.
        if (c.writer == Writer::otherPage) {
            EXPECT_EQ(store.notice(), std::nullopt);
            EXPECT_FALSE(bar->isVisible());
            continue;
        }
        const std::string what = c.field == Field::text ? "Page 2's English text"
                                                        : "The description of page 2's picture";
        // For text written by twik, for example, this reads: "Page 2's English text was changed
        // elsewhere while you typed. Your words were saved over the other words, “Other words,
        // written elsewhere.”; Undo brings them back."
        const std::string told = what +
                                 " was changed elsewhere while you typed. Your words were saved "
                                 "over the other words, \u201c" +
                                 other + "\u201d; Undo brings them back.";
        EXPECT_EQ(store.notice(), told);
        EXPECT_TRUE(bar->isVisible());
        EXPECT_EQ(bar->message().toStdString(), told);

        // The version before the typed words holds the other words, and
        // Undo brings them back.
        std::vector<Version> history = store.session().history().log(2);
        ASSERT_EQ(history.size(), 2u);
        std::optional<Book> kept = store.session().bookAt(history.at(1).id);
        ASSERT_TRUE(kept);
        EXPECT_EQ(field(*kept), other);
        // Undo must put those other words back on disk, not only in the store.
        store.undo();
        OpenPanel::settle();
        EXPECT_EQ(field(BookIO::load(example.root())), other);

        // The bar's button dismisses the notice: it clears store.notice() and hides the bar.
        QTest::mouseClick(bar->findChild<QPushButton *>(), Qt::LeftButton);
        EXPECT_EQ(store.notice(), std::nullopt);
        EXPECT_FALSE(bar->isVisible());
    }
}

} // namespace
} // namespace plumet
