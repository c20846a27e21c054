// The toolbar over a real book: its labels and help texts, undo and redo
// enabled as the history allows, the edition picker, the view segments, the
// sheet buttons and the panel button.
#include "Window/BookToolbar.hpp"

#include "Plumet/Window/WindowTesting.hpp"
#include "Store/BookStore.hpp"
#include "Window/RightPanel.hpp"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QToolButton>

#include <gtest/gtest.h>

namespace plumet {
namespace {

using testing::ExampleBook;
using testing::OpenWindow;

// For every toolbar action, checks the label and help text. It also checks that a visible button
// shows text beside a non-null icon in a window of the default size.
TEST(BookToolbar, LabelsAndHelpTexts) {
    ExampleBook example(2);
    OpenWindow window(example);
    BookToolbar *bar = window.content->toolbar();
    struct Item {
        QAction *action;
        const char *label;
        const char *help;
    };
    const Item items[] = {
        {bar->undoAction(), "Undo", "Undo the last change (every change is a version)"},
        {bar->redoAction(), "Redo", "Redo"},
        {bar->languagesAction(), "Languages", "Make the book in more languages in one step"},
        {bar->charactersAction(), "Characters",
         "Characters and art style: every picture prompt uses them"},
        {bar->bookAction(), "Book", "Page size, font and text size for the whole book"},
        {bar->exportAction(), "Export", "PDF for Amazon print, home print, page images"},
        {bar->panelAction(), "Panel", "Show or hide the right panel"},
    };
    for (const Item &item : items) {
        EXPECT_EQ(item.action->text(), item.label);
        EXPECT_EQ(item.action->toolTip(), item.help) << item.label;
        // button() maps an action to its tool button. ASSERT stops this item before a null button
        // is dereferenced.
        QToolButton *button = bar->button(item.action);
        ASSERT_TRUE(button) << item.label;
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextBesideIcon) << item.label;
        EXPECT_FALSE(button->icon().isNull()) << item.label;
        EXPECT_TRUE(button->isVisible()) << item.label;
    }
    // Both view segments share this one help text.
    const char *viewHelp = "Spreads: the book as it opens in print (page 1 on the right, then "
                           "pairs). Pages: one card per page.";
    EXPECT_EQ(bar->spreadsSegment()->text(), "Spreads");
    EXPECT_EQ(bar->pagesSegment()->text(), "Pages");
    EXPECT_EQ(bar->spreadsSegment()->toolTip(), viewHelp);
    EXPECT_EQ(bar->pagesSegment()->toolTip(), viewHelp);
    EXPECT_EQ(bar->editionPicker()->toolTip(), "The language edition you see and edit");
    // The folder's name, which the title bar has no line for.
    EXPECT_EQ(bar->folderLabel()->text().toStdString(), example.root().filename().string());
}

// The steps run in order against one store. Each step checks the enabled state left by its own
// action, so every step depends on the ones before it.
TEST(BookToolbar, UndoAndRedoAsTheHistoryAllows) {
    ExampleBook example(3);
    OpenWindow window(example);
    BookStore &store = *window.store;
    BookToolbar *bar = window.content->toolbar();
    struct Step {
        const char *what;
        std::function<void()> act;
        bool undo;
        bool redo;
    };
    // The first step does nothing, so it checks a freshly opened book whose history holds only its
    // start.
    const Step steps[] = {
        {"only the start of the history", [] {}, false, false},
        {"one change",
         [&] { store.run("template " + store.book().order[0] + " top", "Page 1: top"); }, true,
         false},
        {"undone", [&] { QTest::mouseClick(bar->button(bar->undoAction()), Qt::LeftButton); },
         false, true},
        {"redone", [&] { QTest::mouseClick(bar->button(bar->redoAction()), Qt::LeftButton); }, true,
         false},
    };
    for (const Step &step : steps) {
        // Runs this step's action before its enabled state is checked.
        step.act();
        EXPECT_EQ(bar->undoAction()->isEnabled(), step.undo) << step.what;
        EXPECT_EQ(bar->redoAction()->isEnabled(), step.redo) << step.what;
    }
    // A redo is kept as a new version whose message is "Redo: " plus the change's own message. It
    // is the first entry of versions() here.
    EXPECT_EQ(store.versions().front().message, "Redo: Page 1: top");
}

// The book has three editions; for "xh" only the item's data is checked, not its name. The window
// opens with the history panel, so the panel button's round trip can be compared against it.
TEST(BookToolbar, EditionViewSheetsAndPanel) {
    ExampleBook example(3, {"en", "fr", "xh"});
    OpenWindow window(example, SidePanel::history);
    BookStore &store = *window.store;
    BookToolbar *bar = window.content->toolbar();

    QComboBox *edition = bar->editionPicker();
    ASSERT_EQ(edition->count(), 3);
    EXPECT_EQ(edition->itemText(0), "English");
    EXPECT_EQ(edition->itemText(1), "French");
    EXPECT_EQ(edition->itemData(2).toString(), "xh");
    EXPECT_EQ(edition->currentIndex(), 0);
    // By keyboard, as the author may.
    QTest::keyClick(edition, Qt::Key_Down);
    EXPECT_EQ(store.lang(), "fr");
    // The other direction: a language set in the store must move the picker to index 2.
    store.setLang("xh");
    EXPECT_EQ(edition->currentIndex(), 2);

    // The view segments also work both ways. A click sets the store's view mode, and a mode set in
    // the store checks the matching segment.
    QTest::mouseClick(bar->pagesSegment(), Qt::LeftButton);
    EXPECT_EQ(store.viewMode(), ViewMode::pages);
    EXPECT_TRUE(bar->pagesSegment()->isChecked());
    store.setViewMode(ViewMode::spreads);
    EXPECT_TRUE(bar->spreadsSegment()->isChecked());

    struct Sheet {
        QAction *action;
        BookSheet sheet;
    };
    for (Sheet sheet : {Sheet{bar->languagesAction(), BookSheet::editions},
                        Sheet{bar->charactersAction(), BookSheet::characters},
                        Sheet{bar->bookAction(), BookSheet::settings},
                        Sheet{bar->exportAction(), BookSheet::exportBook}}) {
        // Clearing the sheet before each click makes each expectation depend only on that one
        // button.
        store.setSheet(std::nullopt);
        QTest::mouseClick(bar->button(sheet.action), Qt::LeftButton);
        EXPECT_EQ(store.sheet(), sheet.sheet) << sheet.action->text().toStdString();
    }

    // "Panel" twice: hidden, then shown with the same panel.
    QToolButton *panel = bar->button(bar->panelAction());
    // The first click hides the right panel and sets showInspector to false. The second click
    // shows the panel again with the history panel it had before.
    QTest::mouseClick(panel, Qt::LeftButton);
    EXPECT_FALSE(window.content->showInspector());
    EXPECT_FALSE(window.content->rightPanel()->isVisible());
    QTest::mouseClick(panel, Qt::LeftButton);
    EXPECT_TRUE(window.content->rightPanel()->isVisible());
    EXPECT_EQ(window.content->rightPanel()->shownPanel(), SidePanel::history);
}

} // namespace
} // namespace plumet
