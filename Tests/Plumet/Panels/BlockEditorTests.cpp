// The block editor over real books: typing is drafted at every key and
// becomes one version after the pause, whatever the author does next; the fit
// picker and the picture's cloud run their commands; the status follows the
// last check.
#include "Panels/BlockEditor.hpp"

#include "Desktop/Alert.hpp"
#include "Panels/Disclosure.hpp"
#include "Panels/PageInspector.hpp"
#include "Plumet/Panels/PanelTesting.hpp"
#include "Plumet/Window/WindowTesting.hpp"
#include "Window/PageStrip.hpp"
#include "Window/RightPanel.hpp"

#include "Base/Unicode.hpp"
#include "Storage/BookIO.hpp"
#include "Support/BookText.hpp"
#include "Support/FakeAITools.hpp"
#include "Support/TemporaryFolder.hpp"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <variant>
#include <vector>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using testing::ExampleBook;
using testing::OpenPanel;
using testing::OpenWindow;
using testing::textOf;
using testing::waitUntil;

// Types at the end of the editor, key by key.
void typeAtEnd(QPlainTextEdit *editor, const QString &keys) {
    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, keys);
}

class BlockEditorTest : public ::testing::Test {
  protected:
    BlockEditorTest() : open(example) {
        open.store->setSelection(open.store->book().order.at(1));
        inspector = open.show<PageInspector>(SidePanel::page);
    }

    BookStore &store() { return *open.store; }
    std::string page2() { return store().book().order.at(1); }
    BlockEditor *editor() {
        std::vector<BlockEditor *> editors = inspector->blockEditors();
        return editors.empty() ? nullptr : editors.front();
    }

    ExampleBook example{6};
    OpenPanel open;
    PageInspector *inspector = nullptr;
};

TEST_F(BlockEditorTest, TypingMakesOneVersionAfterThePause) {
    ASSERT_TRUE(editor());
    QPointer<BlockEditor> shown = editor();
    std::string before = textOf(store().book(), page2(), "en");
    EXPECT_EQ(shown->editor()->toPlainText().toStdString(), before);
    std::size_t versions = store().versions().size();

    typeAtEnd(shown->editor(), " Hi!");
    QElapsedTimer sinceLastKey;
    sinceLastKey.start();
    ASSERT_TRUE(store().draft());
    EXPECT_EQ(textOf(store().shown(), page2(), "en"), before + " Hi!") << "drafted at every key";
    EXPECT_EQ(store().versions().size(), versions);

    ASSERT_TRUE(waitUntil([&] { return store().versions().size() > versions; }));
    EXPECT_GE(sinceLastKey.elapsed(), 1100);
    OpenPanel::settle();
    EXPECT_EQ(store().versions().size(), versions + 1);
    EXPECT_EQ(store().versions().front().message, "Page 2: edited the English text");
    EXPECT_EQ(textOf(store().book(), page2(), "en"), before + " Hi!");
    EXPECT_FALSE(store().draft());
    // The same editor, its text and its cursor where the author left them.
    ASSERT_EQ(editor(), shown.data());
    EXPECT_EQ(shown->editor()->toPlainText().toStdString(), before + " Hi!");
    EXPECT_EQ(shown->editor()->textCursor().position(), shown->editor()->toPlainText().size());
    EXPECT_TRUE(shown->editor()->hasFocus());
}

TEST_F(BlockEditorTest, TypingAndTakingBackMakesNoVersionAndANewRevisionReloads) {
    std::size_t versions = store().versions().size();
    typeAtEnd(editor()->editor(), "x");
    QTest::keyClick(editor()->editor(), Qt::Key_Backspace);
    // Its pause over, the text typed back is let go.
    ASSERT_TRUE(waitUntil([&] { return !store().typingIn(page2(), "text1"); }));
    EXPECT_EQ(store().versions().size(), versions);
    EXPECT_FALSE(store().draft());

    // A commit, then undo: the editor shows the text before, drafting nothing.
    std::string before = textOf(store().book(), page2(), "en");
    typeAtEnd(editor()->editor(), " More.");
    store().commitPendingText();
    OpenPanel::settle();
    store().undo();
    OpenPanel::settle();
    EXPECT_EQ(store().versions().front().message, "Undo: Page 2: edited the English text");
    EXPECT_EQ(editor()->editor()->toPlainText().toStdString(), before);
    EXPECT_FALSE(store().draft());
    EXPECT_FALSE(store().typingIn(page2(), "text1")) << "nothing waits to be committed";
}

// Typing whose commit fails (another page's file was damaged by hand
// meanwhile) is saved nowhere: the editor goes back to the committed text,
// as the canvas does, and the alert says that the typed words were not
// saved. Once the file is repaired, typing is saved again.
TEST_F(BlockEditorTest, TypingThatCouldNotBeSavedLeavesTheEditor) {
    std::string before = textOf(store().book(), page2(), "en");
    std::filesystem::path page3 = example.root() / "pages" / (store().book().order.at(2) + ".yaml");
    std::string intact = testing::readFile(page3);
    testing::writeFile(page3, "id: [this is no page\n");

    typeAtEnd(editor()->editor(), " THETA");
    store().commitPendingText();
    OpenPanel::settle();
    ASSERT_TRUE(store().lastError());
    EXPECT_THAT(*store().lastError(), ::testing::EndsWith("\nThe text you typed was not saved."));
    EXPECT_EQ(editor()->editor()->toPlainText().toStdString(), before);
    EXPECT_EQ(textOf(store().shown(), page2(), "en"), before);

    // The author repairs the file and presses OK.
    testing::writeFile(page3, intact);
    store().setLastError(std::nullopt);
    OpenPanel::settle();
    EXPECT_EQ(editor()->editor()->toPlainText().toStdString(), before);
    typeAtEnd(editor()->editor(), " Eta");
    store().commitPendingText();
    OpenPanel::settle();
    EXPECT_EQ(store().lastError(), std::nullopt);
    EXPECT_EQ(textOf(BookIO::load(example.root()), page2(), "en"), before + " Eta");
    EXPECT_EQ(editor()->editor()->toPlainText().toStdString(), before + " Eta");
}

TEST_F(BlockEditorTest, FitPickerAndThePicturesCloudRunTheirCommands) {
    QComboBox *picker = editor()->fitPicker();
    ASSERT_EQ(picker->count(), 3);
    EXPECT_EQ(picker->itemText(0), "Auto");
    EXPECT_EQ(picker->itemText(1), "App's cloud");
    EXPECT_EQ(picker->itemText(2), "Plain");
    EXPECT_EQ(picker->width(), 130);

    struct Case {
        int index;
        Fit fit;
        const char *message;
    };
    for (Case c :
         {Case{1, Fit::bubble, "Page 2: text bubble"}, Case{2, Fit::box, "Page 2: text box"},
          Case{0, Fit::automatic, "Page 2: text auto"}}) {
        editor()->fitPicker()->setCurrentIndex(c.index);
        emit editor()->fitPicker()->activated(c.index);
        OpenPanel::settle();
        EXPECT_EQ(store().versions().front().message, c.message);
        EXPECT_EQ(store().book().pages.get(page2())->blocks.front().fit, c.fit);
    }

    Book book = store().book();
    book.pages.get(page2())->blocks.front().zone = NRect{0.1, 0.1, 0.3, 0.2};
    store().commit(book, "A small text place");
    OpenPanel::settle();
    QTest::mouseClick(editor()->findCloudButton(), Qt::LeftButton);
    EXPECT_EQ(store().lastError(), std::nullopt);
    EXPECT_EQ(store().versions().front().message, "Page 2: text place = the picture's light area");
    EXPECT_NE(store().book().pages.get(page2())->blocks.front().zone, (NRect{0.1, 0.1, 0.3, 0.2}));
}

TEST_F(BlockEditorTest, StatusFollowsTheLastCheck) {
    // Page 5 of the sample does not fit; page 2 does.
    for (std::size_t number : {2, 5}) {
        std::string id = store().book().order.at(number - 1);
        store().setSelection(id);
        OpenPanel::settle();
        const BlockLayout &laid = store().report().layout(id, "en")->blocks.front();
        ASSERT_TRUE(editor()->status()->isVisible());
        std::string expected =
            laid.overflow
                ? "Does not fit: " + std::to_string(Unicode::graphemeCount(laid.overflowText)) +
                      " characters over"
                : (laid.usesPictureShape ? "Fits in the picture's cloud" : "Fits");
        EXPECT_EQ(editor()->status()->text().toStdString(), expected);
        EXPECT_EQ(laid.overflow, number == 5);
    }

    // A block the last check has not seen has no status yet.
    std::string id = store().book().order.at(4);
    ASSERT_TRUE(store().run("add-block " + id, "A block"));
    std::vector<BlockEditor *> editors = inspector->blockEditors();
    ASSERT_EQ(editors.size(), 2u);
    EXPECT_TRUE(editors.back()->statusRow()->isHidden());
    EXPECT_FALSE(editors.back()->findCloudButton()->isHidden());
}

TEST_F(BlockEditorTest, OtherEditionsShowTheOriginal) {
    EXPECT_FALSE(editor()->original()->isVisibleTo(inspector));
    store().setLang("fr");
    OpenPanel::settle();
    Disclosure *original = editor()->original();
    ASSERT_TRUE(original->isVisibleTo(inspector));
    EXPECT_EQ(original->toggle()->text(), "English original");
    EXPECT_FALSE(original->isOpen());
    original->toggle()->click();
    EXPECT_EQ(static_cast<QLabel *>(original->content())->text().toStdString(),
              textOf(store().book(), page2(), "en"));
    EXPECT_EQ(editor()->editor()->toPlainText().toStdString(),
              textOf(store().book(), page2(), "fr"));

    // No English text: nothing to show.
    Book book = store().book();
    book.pages.get(page2())->blocks.front().text.erase("en");
    store().commit(book, "No English text");
    OpenPanel::settle();
    EXPECT_FALSE(editor()->original()->isVisibleTo(inspector));
}

// The first block editor of `page` in the window's page panel, the page
// selected and the window active; null when the panel did not show or the
// window did not become active.
QPlainTextEdit *firstEditorOf(OpenWindow &window, const std::string &page) {
    window.store->setSelection(page);
    OpenPanel::settle();
    auto *panel = window.content->rightPanel()->panelView()->findChild<PageInspector *>();
    if (!panel)
        return nullptr;
    window.main->activateWindow();
    if (!QTest::qWaitForWindowActive(window.main.get(), testing::patientMilliseconds()))
        return nullptr;
    return panel->blockEditors().front()->editor();
}

// Typing, then at once another panel, page, edition or window: the text is
// in the book, as one version, in the edition it was typed in.
TEST(BlockEditorTyping, ThenSwitchingLosesNothing) {
    struct Case {
        const char *what;
        std::function<void(OpenWindow &)> switchAway;
    };
    const Case cases[] = {
        {"panel", [](OpenWindow &window) { window.store->setPanel(SidePanel::check); }},
        {"page",
         [](OpenWindow &window) { window.store->setSelection(window.store->book().order.at(2)); }},
        {"edition", [](OpenWindow &window) { window.store->setLang("fr"); }},
        {"window",
         [](OpenWindow &window) {
             window.main.reset();
             window.store.reset();
         }},
    };
    for (const Case &c : cases) {
        ExampleBook example(4);
        std::string typed;
        {
            OpenWindow window(example, SidePanel::page);
            window.store->setSelection(window.store->book().order.at(1));
            OpenPanel::settle();
            auto *panel = window.content->rightPanel()->panelView()->findChild<PageInspector *>();
            ASSERT_TRUE(panel) << c.what;
            QPlainTextEdit *editor = panel->blockEditors().front()->editor();
            typed = editor->toPlainText().toStdString() + " Typed.";
            typeAtEnd(editor, " Typed.");
            c.switchAway(window);
            OpenPanel::settle();
            if (window.store) {
                EXPECT_EQ(textOf(window.store->book(), window.store->book().order.at(1), "en"),
                          typed)
                    << c.what;
                EXPECT_EQ(window.store->versions().at(0).message, "Page 2: edited the English text")
                    << c.what;
            }
        }
        Book saved = BookIO::load(example.root());
        EXPECT_EQ(textOf(saved, saved.order.at(1), "en"), typed) << c.what;
        EXPECT_EQ(BookSession(example.root()).history().log(1).front().message,
                  "Page 2: edited the English text")
            << c.what;
    }
}

// An answer for page 2 lands while the author types on page 3, the keys
// going where the window system sends them, to the widget with the focus,
// before the answer is saved and after: page 3 stays selected, its editor
// keeps the focus, and every key is in its text.
TEST(BlockEditorTyping, AnAnswerLandingTakesNoKeyAway) {
    testing::FakeAIWorld world;
    const fs::path go = world.records() / "go";
    nlohmann::json answer = {
        {"type", "result"},
        {"is_error", false},
        {"result", "Shorter.\n```plumet\ntext 2 text1 en <<<\nA seed.\n>>>\n```"}};
    fs::path canned = world.cannedFile("held", answer.dump());
    world.writeTool("claude", "cat > /dev/null\nwhile [ ! -f '" + go.string() +
                                  "' ]; do sleep 0.05; done\ncat '" + canned.string() + "'");
    ExampleBook example(4);
    OpenWindow window(example, SidePanel::page);
    BookStore &store = *window.store;
    const std::string page2 = store.book().order.at(1), page3 = store.book().order.at(2);
    QPlainTextEdit *editor = firstEditorOf(window, page3);
    ASSERT_TRUE(editor);
    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    const std::string before = editor->toPlainText().toStdString();

    store.ask("Make page 2 shorter.");
    const std::string keys = "WXYZ-0123456789-END";
    std::string sent;
    int afterLanding = 0;
    QTimer typist;
    typist.setInterval(10);
    QObject::connect(&typist, &QTimer::timeout, [&] {
        if (!store.busy() && ++afterLanding > 12) {
            typist.stop();
            return;
        }
        char key = keys[sent.size() % keys.size()];
        if (QWidget *focus = QApplication::focusWidget())
            QTest::keyClick(focus, key);
        sent += key;
    });
    typist.start();
    // Keys typed while the answer is out, then it comes.
    ASSERT_TRUE(waitUntil([&] { return sent.size() >= 3; }));
    testing::writeFile(go, "go");
    ASSERT_TRUE(waitUntil([&] { return !typist.isActive(); }));

    EXPECT_EQ(textOf(store.book(), page2, "en"), "A seed.") << "the answer is saved";
    EXPECT_EQ(store.selection(), page3);
    EXPECT_EQ(QApplication::focusWidget(), editor);
    store.commitPendingText();
    EXPECT_EQ(textOf(BookIO::load(example.root()), page3, "en"), before + sent);
}

// The book keeps a text without the blanks at the ends of its lines and the
// line breaks at its ends. A text saved while the author is still typing
// (after a pause, or as the author leaves the window and comes back) has
// just lost the blank or the line break last typed: the editor keeps them,
// and the next word does not run into the last.
TEST(BlockEditorTyping, AWordTypedAfterTheTextIsSavedKeepsItsBlank) {
    enum class Saved { afterThePause, leavingTheWindow };
    struct Case {
        const char *what;
        std::vector<std::variant<Qt::Key, std::string>> keys; // before the text is saved
        std::string typed;                                    // all the author typed
        Saved saved;
    };
    const Case cases[] = {
        {"a blank, the pause", {Qt::Key_Return, "And "}, "\nAnd the", Saved::afterThePause},
        {"a blank, the window left",
         {Qt::Key_Return, "And "},
         "\nAnd the",
         Saved::leavingTheWindow},
        {"a new paragraph, the pause",
         {Qt::Key_Return, Qt::Key_Return},
         "\n\nthe",
         Saved::afterThePause},
        {"a new paragraph, the window left",
         {Qt::Key_Return, Qt::Key_Return},
         "\n\nthe",
         Saved::leavingTheWindow},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ExampleBook example(4);
        OpenWindow window(example, SidePanel::page);
        BookStore &store = *window.store;
        const std::string page2 = store.book().order.at(1);
        QPlainTextEdit *editor = firstEditorOf(window, page2);
        ASSERT_TRUE(editor);
        const std::string before = textOf(store.book(), page2, "en");
        std::size_t versions = store.versions().size();
        editor->setFocus();
        editor->moveCursor(QTextCursor::End);

        for (const auto &keys : c.keys) {
            if (const Qt::Key *key = std::get_if<Qt::Key>(&keys))
                QTest::keyClick(QGuiApplication::focusWindow(), *key);
            else
                for (char key : std::get<std::string>(keys))
                    QTest::keyClick(QGuiApplication::focusWindow(), key);
        }
        if (c.saved == Saved::afterThePause) {
            ASSERT_TRUE(waitUntil([&] { return store.versions().size() > versions; }));
        } else {
            QWidget terminal;
            terminal.show();
            terminal.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&terminal, testing::patientMilliseconds()));
            window.main->activateWindow();
            ASSERT_TRUE(
                QTest::qWaitForWindowActive(window.main.get(), testing::patientMilliseconds()));
        }
        OpenPanel::settle();
        ASSERT_EQ(store.versions().size(), versions + 1) << "saved while typing";
        ASSERT_EQ(QApplication::focusWidget(), editor);
        for (char key : std::string("the"))
            QTest::keyClick(QGuiApplication::focusWindow(), key);

        EXPECT_EQ(editor->toPlainText().toStdString(), before + c.typed);
        EXPECT_EQ(editor->textCursor().position(), editor->toPlainText().size());
        store.commitPendingText();
        OpenPanel::settle();
        EXPECT_EQ(textOf(BookIO::load(example.root()), page2, "en"), before + c.typed);
        EXPECT_EQ(editor->toPlainText().toStdString(), before + c.typed);
    }
}

// A picture job fails while the author types on page 3, the keys going where
// the window system sends them: the alert comes beside the text and stays
// until the author answers it; no key typed answers it, and every key is in
// the text. The failure is kept in the chat too.
TEST(BlockEditorTyping, AFailureAlertTakesNoKeyAndStaysUntilAnswered) {
    testing::FakeAIWorld world;
    const fs::path go = world.records() / "go";
    // ChatGPT takes its time, then gives nothing.
    world.writeTool("codex", "cat > /dev/null\nwhile [ ! -f '" + go.string() +
                                 "' ]; do sleep 0.05; done\nexit 1");
    ExampleBook example(4);
    OpenWindow window(example, SidePanel::page);
    BookStore &store = *window.store;
    const std::string page3 = store.book().order.at(2);
    QPlainTextEdit *editor = firstEditorOf(window, page3);
    ASSERT_TRUE(editor);
    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    const std::string before = editor->toPlainText().toStdString();

    store.makePicture(PictureJob::newPicture(), store.book().order.at(1), false);
    const std::string keys = " and the sky is high";
    std::string sent;
    int afterFailure = 0;
    QTimer typist;
    typist.setInterval(15);
    QObject::connect(&typist, &QTimer::timeout, [&] {
        if (!store.busy() && ++afterFailure > 2 * int(keys.size())) {
            typist.stop();
            return;
        }
        char key = keys[sent.size() % keys.size()];
        // A key typed while no window has the keyboard is lost as well.
        if (QWindow *focus = QGuiApplication::focusWindow())
            QTest::keyClick(focus, key);
        sent += key;
    });
    typist.start();
    // Keys typed while the picture is being made, then it fails.
    ASSERT_TRUE(waitUntil([&] { return sent.size() >= 3; }));
    testing::writeFile(go, "go");
    ASSERT_TRUE(waitUntil([&] { return !typist.isActive(); }));

    const std::string failure =
        "Page 2: the new picture was not made. ChatGPT gave no answer and wrote nothing.";
    EXPECT_EQ(editor->toPlainText().toStdString(), before + sent);
    Alert *alert = window.content->errorAlert();
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->message().toStdString(), failure);
    EXPECT_EQ(store.lastError(), failure);
    EXPECT_EQ(QGuiApplication::focusWindow(), window.main->windowHandle());
    EXPECT_EQ(QApplication::focusWidget(), editor);
    ASSERT_FALSE(store.chat().empty());
    EXPECT_EQ(store.chat().back().who, ChatItem::Who::app);
    EXPECT_EQ(store.chat().back().text, failure);

    // The author answers it, and ends the sentence (a text is saved
    // without the blanks at its end).
    QTest::mouseClick(alert->okButton(), Qt::LeftButton);
    EXPECT_EQ(store.lastError(), std::nullopt);
    EXPECT_TRUE(waitUntil([&] { return window.content->errorAlert() == nullptr; }));
    QTest::keyClick(editor, '.');
    store.commitPendingText();
    EXPECT_EQ(textOf(BookIO::load(example.root()), page3, "en"), before + sent + ".");
}

// Another program (twik in a terminal, a script) changes page 2's words while
// its text is shown and saved. The text follows the book when the author
// comes back to the window, or to the text, and a key typed straight away
// goes into the later words: never are the earlier words saved over them.
// Words the author typed and whose pause has not come are never taken away.
TEST(BlockEditorTyping, ATextFollowsWordsChangedElsewhere) {
    enum class Then { activateTheWindow, clickIntoTheText, typeStraightAway };
    struct Case {
        const char *name;
        Then then;
    };
    const Case cases[] = {
        {"back to the window", Then::activateTheWindow},
        {"into the text", Then::clickIntoTheText},
        {"a key straight away", Then::typeStraightAway},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ExampleBook example(4);
        OpenWindow window(example, SidePanel::page);
        BookStore &store = *window.store;
        const std::string page2 = store.book().order.at(1);
        QPlainTextEdit *editor = firstEditorOf(window, page2);
        ASSERT_TRUE(editor);
        if (c.then == Then::typeStraightAway) {
            editor->setFocus();
            editor->moveCursor(QTextCursor::End);
        } else {
            window.content->pageStrip()->setFocus();
        }
        const std::string earlier = editor->toPlainText().toStdString();

        // The author goes to a terminal; twik changes page 2's words there.
        QWidget terminal;
        if (c.then == Then::activateTheWindow) {
            terminal.show();
            terminal.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&terminal, testing::patientMilliseconds()));
        }
        const std::string later = "Later words, written elsewhere.";
        BookSession elsewhere(example.root());
        elsewhere.run({BookStore::command("text", {page2, "text1", "en"}, later)});
        ASSERT_EQ(textOf(BookIO::load(example.root()), page2, "en"), later);

        switch (c.then) {
        case Then::activateTheWindow:
            window.main->activateWindow();
            ASSERT_TRUE(
                QTest::qWaitForWindowActive(window.main.get(), testing::patientMilliseconds()));
            OpenPanel::settle();
            EXPECT_EQ(editor->toPlainText().toStdString(), later);
            editor->setFocus();
            editor->moveCursor(QTextCursor::End);
            break;
        case Then::clickIntoTheText:
            QTest::mouseClick(editor->viewport(), Qt::LeftButton);
            OpenPanel::settle();
            EXPECT_EQ(editor->toPlainText().toStdString(), later);
            editor->moveCursor(QTextCursor::End);
            break;
        case Then::typeStraightAway:
            EXPECT_EQ(editor->toPlainText().toStdString(), earlier) << "not looked at yet";
            break;
        }
        for (char key : std::string(" Yes."))
            QTest::keyClick(QGuiApplication::focusWindow(), key);
        OpenPanel::settle();
        EXPECT_EQ(editor->toPlainText().toStdString(), later + " Yes.");

        // Typing goes on within its pause while the other program writes
        // again, to another page: the words typed stay, and are saved with
        // the other page's change.
        const std::string page3 = store.book().order.at(2);
        elsewhere.run({BookStore::command("text", {page3, "text1", "en"}, "Page three, later.")});
        for (char key : std::string(" Go"))
            QTest::keyClick(QGuiApplication::focusWindow(), key);
        EXPECT_EQ(editor->toPlainText().toStdString(), later + " Yes. Go");
        store.commitPendingText();
        OpenPanel::settle();
        Book saved = BookIO::load(example.root());
        EXPECT_EQ(textOf(saved, page2, "en"), later + " Yes. Go");
        EXPECT_EQ(textOf(saved, page3, "en"), "Page three, later.");
        EXPECT_EQ(editor->toPlainText().toStdString(), later + " Yes. Go");
    }
}

} // namespace
} // namespace plumet
