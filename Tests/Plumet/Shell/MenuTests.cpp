// The menus: what each window carries, which commands are enabled with and
// without a book window in front, and what the book commands do to the book
// of the focused window.
#include "Desktop/WindowFront.hpp"
#include "Shell/AppMenus.hpp"
#include "Shell/BookWindowLoader.hpp"
#include "Shell/MenuCommands.hpp"
#include "Shell/PlumetApp.hpp"
#include "Shell/WelcomeWindow.hpp"
#include "Store/BookStore.hpp"

#include "Plumet/Support/ShellTesting.hpp"
#include "Plumet/Support/StoreTesting.hpp"
#include "Support/TemporaryFolder.hpp"

#include "Storage/BookIO.hpp"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::ElementsAre;
using testing::StandInDesktop;
using testing::TemporaryFolder;
using testing::waitUntil;

// A book whose page ids do not follow their places: p01, p03, p05, p07.
fs::path makeFourPageBook(const fs::path &folder) {
    Book book;
    book.title.insert_or_assign("en", "Four Pages");
    for (const char *id : {"p01", "p03", "p05", "p07"}) {
        // Each id goes into both the reading order and the page map, so the order is p01, p03,
        // p05, p07 and a page's place differs from the number in its id: p05 is page 3.
        Page page{.id = id};
        TextBlock block{.id = "text1", .zone = NRect{0.1, 0.6, 0.8, 0.3}};
        block.text.insert_or_assign("en", std::string("The text of ") + id + ".");
        page.blocks.push_back(block);
        book.order.push_back(id);
        book.pages.insert_or_assign(id, page);
    }
    // The book is written to the folder before the session is made, so the session finds a saved
    // book there.
    BookIO::save(book, folder);
    BookSession session(folder); // its first version
    return folder;
}

// A menu text as it is shown: "&&" is one "&", a single "&" marks the
// mnemonic and is not shown.
std::string plain(const QString &text) {
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // An '&' with a character after it is skipped and that next character kept, so "&File"
        // gives "File" and "Picture Prompt && ChatGPT…" gives "Picture Prompt & ChatGPT…"; a lone
        // '&' at the very end stays.
        if (text[i] == '&' && i + 1 < text.size())
            ++i;
        shown += text[i];
    }
    return shown.toStdString();
}

// Each menu of a window's bar with its items ("-" for a separator) and
// their shortcuts.
std::vector<std::pair<std::string, std::vector<std::string>>> menusOf(QMainWindow &window) {
    std::vector<std::pair<std::string, std::vector<std::string>>> menus;
    // The bar's actions are its menus in their shown order, and each one's menu() holds the items
    // compared below.
    for (QAction *menu : window.menuBar()->actions()) {
        std::vector<std::string> items;
        for (QAction *item : menu->menu()->actions()) {
            if (item->isSeparator()) {
                items.push_back("-");
                continue;
            }
            std::string text = plain(item->text());
            // PortableText writes the shortcut in Qt's platform-independent form, such as
            // "Ctrl+Shift+Z", so the expected strings hold on any desktop.
            if (!item->shortcut().isEmpty())
                text += " [" + item->shortcut().toString(QKeySequence::PortableText).toStdString() +
                        "]";
            items.push_back(text);
        }
        menus.emplace_back(plain(menu->text()), items);
    }
    return menus;
}

// An application with the welcome window and one loaded book window in
// front.
struct BookInFront {
    TemporaryFolder shelf;
    StandInDesktop desktop;
    // Members are made in the order they are declared, so the shelf exists before the book is made
    // in it, and the book exists before the app opens it.
    fs::path root = makeFourPageBook(shelf / "Four.twik");
    PlumetApp app;
    BookWindowLoader *window = nullptr;

    BookInFront() {
        app.showWelcome();
        app.router().open(root);
        window = app.bookWindow(root);
        // A constructor cannot use ASSERT, so a window that never gets its store stops the test by
        // throwing; a non-null store is the sign that the window has loaded.
        if (!window || !waitUntil([&] { return window->store() != nullptr; }))
            throw std::runtime_error("the book window did not load");
        // The book window is brought to the front so that the focused store, and with it every
        // book command, is this window's.
        activate(window);
    }
    BookStore &store() { return *window->store(); }
    void activate(QWidget *target) {
        Desktop::bringToFront(target);
        // Activation comes back from the window system later, so this waits for it rather than
        // taking bringToFront as done.
        if (!waitUntil([&] { return QApplication::activeWindow() == target; }))
            throw std::runtime_error("the window did not come to the front");
    }
    // The command runs through the application's menu action, as a click on the menu item would.
    void trigger(MenuCommand command) { app.menus().action(command)->trigger(); }
    std::vector<std::string> messages() {
        std::vector<std::string> result;
        // The versions are copied as the store lists them, and the checks below take front() as
        // the newest, as in "Deleted page 3" right after a delete.
        for (const Version &version : store().versions())
            result.push_back(version.message);
        return result;
    }
};

TEST(Menus, EveryWindowCarriesItsMenus) {
    BookInFront front;
    using Menus = std::vector<std::pair<std::string, std::vector<std::string>>>;
    std::vector<std::string> application = {"About Talewick",         "Check for Updates…",
                                            "What's New in Talewick", "-",
                                            "Settings… [Ctrl+,]",     "-",
                                            "Quit [Ctrl+Q]"};
    std::vector<std::string> file = {"New Book… [Ctrl+N]", "Open Book… [Ctrl+O]",
                                     "Import PDF… [Ctrl+Shift+I]"};
    EXPECT_EQ(menusOf(*front.window),
              (Menus{{"Talewick", application},
                     {"File", file},
                     {"Edit", {"Undo [Ctrl+Z]", "Redo [Ctrl+Shift+Z]"}},
                     {"Book",
                      {"Check Every Page [Ctrl+Shift+K]", "Characters and Art Style…", "Languages…",
                       "Page Size, Font and Text Size…", "Compare Versions…", "-",
                       "Export… [Ctrl+E]", "Show Book Folder in File Manager"}},
                     {"Page",
                      {"Insert Page After", "Split Page", "Delete Page", "-",
                       "Picture Prompt & ChatGPT…"}}}));
    // The welcome and settings windows carry only the application and File menus, the same items
    // as the book window's.
    Menus appMenus{{"Talewick", application}, {"File", file}};
    EXPECT_EQ(menusOf(*front.app.welcomeWindow()), appMenus);
    front.app.showSettings();
    EXPECT_EQ(menusOf(*front.app.settingsWindow()), appMenus);
}

// Undo and Redo follow the window in front; every other command stays
// enabled and does nothing without a book window.
TEST(Menus, UndoAndRedoNeedABookWindowInFront) {
    BookInFront front;
    AppMenus &menus = front.app.menus();
    auto enabled = [&](MenuCommand command) { return menus.action(command)->isEnabled(); };
    // With the book window in front, the application's focused store is that window's store.
    EXPECT_EQ(front.app.focusedStore(), &front.store());
    EXPECT_TRUE(enabled(MenuCommand::undo));
    EXPECT_TRUE(enabled(MenuCommand::redo));

    front.app.showSettings();
    // The settings window takes the front asynchronously, so Undo is waited on before Redo and the
    // focused store are checked.
    ASSERT_TRUE(waitUntil([&] { return !enabled(MenuCommand::undo); }));
    EXPECT_FALSE(enabled(MenuCommand::redo));
    EXPECT_EQ(front.app.focusedStore(), nullptr);
    for (MenuCommand command :
         {MenuCommand::checkEveryPage, MenuCommand::characters, MenuCommand::languages,
          MenuCommand::pageSizeFontAndTextSize, MenuCommand::compareVersions,
          MenuCommand::exportBook, MenuCommand::showBookFolder, MenuCommand::insertPageAfter,
          MenuCommand::splitPage, MenuCommand::deletePage, MenuCommand::picturePrompt,
          MenuCommand::checkForUpdates, MenuCommand::newBook}) {
        EXPECT_TRUE(enabled(command));
    }
    // Each command below is triggered with no book window in front; none may add a version, open a
    // sheet, show a folder or raise an alert.
    std::size_t versions = front.store().versions().size();
    for (MenuCommand command :
         {MenuCommand::checkEveryPage, MenuCommand::characters, MenuCommand::exportBook,
          MenuCommand::showBookFolder, MenuCommand::insertPageAfter, MenuCommand::deletePage,
          MenuCommand::picturePrompt, MenuCommand::checkForUpdates})
        front.trigger(command);
    // Background work is finished first, so a command that had started work in the background
    // would have shown its effect by now.
    testing::finishBackgroundWork();
    EXPECT_EQ(front.store().versions().size(), versions);
    EXPECT_EQ(front.store().sheet(), std::nullopt);
    EXPECT_TRUE(front.desktop.fileManager.shown.empty());
    EXPECT_TRUE(front.desktop.dialogs.alerts.empty());

    // Bringing the book window back makes its store the focused one again, and Undo follows it.
    front.activate(front.window);
    EXPECT_TRUE(waitUntil([&] { return enabled(MenuCommand::undo); }));
}

// The page commands name their version by the page's place in the reading
// order, not by the number in its id.
TEST(Menus, PageCommandsActOnTheSelectedPage) {
    BookInFront front;
    BookStore &store = front.store();
    // In p01, p03, p05, p07, p05 sits at place 3, so the delete is named "Deleted page 3" and not
    // after its id.
    store.setSelection("p05");
    front.trigger(MenuCommand::deletePage);
    EXPECT_EQ(front.messages().front(), "Deleted page 3");
    EXPECT_THAT(store.book().order, ElementsAre("p01", "p03", "p07"));

    // The order is now p01, p03, p07; p03 is at place 2, so the version is "New page after 2" and
    // the new page goes in after index 1.
    store.setSelection("p03");
    front.trigger(MenuCommand::insertPageAfter);
    EXPECT_EQ(front.messages().front(), "New page after 2");
    ASSERT_EQ(store.book().order.size(), 4u);
    EXPECT_EQ(store.book().order[1], "p03");

    struct Case {
        AuthorEdit edit;
        const char *message;
    };
    // The edits are built from the shown book and not applied: in p01, p03, new page, p07, p07 is
    // at place 4 and p01 at 1, and p99 is in no place, so its place is 0.
    const Case cases[] = {
        {AuthorEdits::splitPage(store.shown(), "p07"), "Split page 4"},
        {AuthorEdits::insertPageAfter(store.shown(), "p01"), "New page after 1"},
        {AuthorEdits::deletePage(store.shown(), "p99"), "Deleted page 0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.edit.message, c.message) << c.edit.commands.front().source;

    // Without a selected page nothing runs and no version is made.
    std::size_t versions = store.versions().size();
    store.setSelection(std::nullopt);
    for (MenuCommand command :
         {MenuCommand::insertPageAfter, MenuCommand::splitPage, MenuCommand::deletePage})
        front.trigger(command);
    EXPECT_EQ(store.versions().size(), versions);
    // Leaving the selection empty records no error either; the page commands do nothing at all.
    EXPECT_EQ(store.lastError(), std::nullopt);
    // The picture sheet opens all the same.
    front.trigger(MenuCommand::picturePrompt);
    EXPECT_EQ(store.sheet(), BookSheet::picture);
}

TEST(Menus, BookCommandsReachTheFocusedStore) {
    BookInFront front;
    BookStore &store = front.store();
    struct Case {
        MenuCommand command;
        BookSheet sheet;
    };
    const Case cases[] = {
        {MenuCommand::characters, BookSheet::characters},
        {MenuCommand::languages, BookSheet::editions},
        {MenuCommand::pageSizeFontAndTextSize, BookSheet::settings},
        {MenuCommand::compareVersions, BookSheet::compare},
        {MenuCommand::exportBook, BookSheet::exportBook},
        {MenuCommand::picturePrompt, BookSheet::picture},
    };
    for (const Case &c : cases) {
        // The sheet is cleared before each command, so the sheet seen afterwards can only have
        // been opened by that command.
        store.setSheet(std::nullopt);
        front.trigger(c.command);
        EXPECT_EQ(store.sheet(), c.sheet) << toString(c.sheet);
    }

    front.trigger(MenuCommand::showBookFolder);
    EXPECT_THAT(front.desktop.fileManager.shown, ElementsAre(store.session().root()));

    // Earlier background work is finished first, so checking() reports the check this command
    // starts.
    testing::finishBackgroundWork();
    front.trigger(MenuCommand::checkEveryPage);
    EXPECT_TRUE(store.checking());

    // In a fresh fixture p07 is at place 4, and Undo and Redo put their own word before the
    // message of the version they act on.
    store.setSelection("p07");
    front.trigger(MenuCommand::deletePage);
    front.trigger(MenuCommand::undo);
    EXPECT_EQ(front.messages().front(), "Undo: Deleted page 4");
    front.trigger(MenuCommand::redo);
    EXPECT_EQ(front.messages().front(), "Redo: Deleted page 4");
    testing::CountingBeeper beeper;
    // The counting beeper stands in for the desktop's beep, so a Redo with nothing left to redo is
    // counted.
    Desktop::StandIn<Beeper> counting(beeper);
    front.trigger(MenuCommand::redo);
    EXPECT_EQ(beeper.count, 1) << "nothing left to redo";
}

// Ctrl+Z in a text field undoes its typing first; once it has none left,
// the same keys undo the book.
TEST(Menus, ControlZUndoesTheFieldsTypingBeforeTheBook) {
    BookInFront front;
    BookStore &store = front.store();
    store.setSelection("p07");
    front.trigger(MenuCommand::deletePage);
    ASSERT_EQ(front.messages().front(), "Deleted page 4");

    // A child of the central widget, so the field lives in the book window and Qt deletes it with
    // that window.
    auto *field = new QLineEdit(front.window->centralWidget());
    field->show();
    field->setFocus();
    // The field must hold the focus, or Ctrl+Z goes straight to the book's Undo.
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));
    QTest::keyClicks(field, "abc");
    ASSERT_EQ(field->text(), "abc");
    // One Ctrl+Z takes back all three typed letters at once, and the book's newest version stays
    // the delete.
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(front.messages().front(), "Deleted page 4") << "the book is untouched";

    // The field has no typing left to undo, so the same keys now reach the book's Undo.
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(front.messages().front(), "Undo: Deleted page 4");
    // The field has a redo of its own, which runs before the book's; the book's newest message
    // stays the Undo.
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(field->text(), "abc") << "the field's redo first";
    EXPECT_EQ(front.messages().front(), "Undo: Deleted page 4");
}

} // namespace
} // namespace plumet
