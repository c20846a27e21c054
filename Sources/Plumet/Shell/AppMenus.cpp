/*
 * Describes every menu command once, in a static table of rows, and builds one QAction per row,
 * shared by the menu bars of all windows. Triggering an action calls the row's handler with the
 * app and whatever book store has focus at that moment, which may be null. Book windows get all
 * five menus and other windows only the application and File menus, each filled in table order
 * with separators where rows ask for them. Undo and Redo follow the focused store and are enabled
 * only while one exists.
 */
#include "Shell/AppMenus.hpp"

#include "Desktop/ApplicationIcon.hpp"
#include "Shell/MenuCommands.hpp"
#include "Shell/PlumetApp.hpp"
#include "Shell/Updater.hpp"
#include "Shell/WhatsNew.hpp"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>

namespace plumet {

namespace {

enum class Menu { application, file, edit, book, page };

// What a command does: on the application, or on the store of the book
// window that has focus (none without one).
using Handler = void (*)(PlumetApp &app, BookStore *store);

// Holds one row per command: the menu it sits in, its title with & mnemonics, its shortcut (empty
// for none), what it does, and whether a separator comes before it in its menu.
struct CommandRow {
    MenuCommand command;
    Menu menu;
    const char *title;
    QKeySequence shortcut;
    Handler perform;
    bool separatorBefore = false;
};

void showAbout() {
    QMessageBox about(QApplication::activeWindow());
    about.setWindowTitle(QString("About Talewick"));
    about.setIconPixmap(Desktop::applicationIcon().pixmap(64, 64));
    // Plain text keeps the version string from being read as markup.
    about.setTextFormat(Qt::PlainText);
    about.setText(QStringLiteral("Talewick ") + QApplication::applicationVersion());
    about.setInformativeText(
        QString("Picture books as projects: your AI changes exactly the page you ask about, "
                "and every text stays inside its cloud — one size on every page."));
    about.exec();
}

void checkForUpdates() {
    // Without an update controller, the command does nothing.
    if (UpdateController *controller = Updater::shared().controller())
        controller->checkForUpdates(UpdateController::Check::asked);
}

// The menus in their order, each command in its place with what it does.
// "&&" shows one "&".
const std::vector<CommandRow> &commandTable() {
    using Key = QKeySequence;
    using Script = MenuCommands::PageScript;
    // The table is built once, on the first call; the row order is the order in which items appear
    // within each menu.
    static const std::vector<CommandRow> rows = {
        {MenuCommand::about, Menu::application, "About Talewick", Key(),
         [](PlumetApp &, BookStore *) { showAbout(); }},
        {MenuCommand::checkForUpdates, Menu::application, "Check for Updates…", Key(),
         [](PlumetApp &, BookStore *) { checkForUpdates(); }},
        {MenuCommand::whatsNew, Menu::application, "What's New in Talewick", Key(),
         [](PlumetApp &, BookStore *) { WhatsNew::show(); }},
        {MenuCommand::settings, Menu::application, "Settings…", Key(Qt::CTRL | Qt::Key_Comma),
         [](PlumetApp &app, BookStore *) { app.showSettings(); }, true},
        {MenuCommand::quit, Menu::application, "Quit", Key(Qt::CTRL | Qt::Key_Q),
         [](PlumetApp &app, BookStore *) { app.quit(); }, true},

        {MenuCommand::newBook, Menu::file, "New Book…", Key(Qt::CTRL | Qt::Key_N),
         [](PlumetApp &app, BookStore *) { app.router().newBook(); }},
        {MenuCommand::openBook, Menu::file, "Open Book…", Key(Qt::CTRL | Qt::Key_O),
         [](PlumetApp &app, BookStore *) { app.router().openPanel(); }},
        {MenuCommand::importPDF, Menu::file, "Import PDF…", Key(Qt::SHIFT | Qt::CTRL | Qt::Key_I),
         [](PlumetApp &app, BookStore *) { app.router().importPDF(); }},

        {MenuCommand::undo, Menu::edit, "Undo", Key(Qt::CTRL | Qt::Key_Z),
         [](PlumetApp &, BookStore *store) { MenuCommands::undo(store); }},
        {MenuCommand::redo, Menu::edit, "Redo", Key(Qt::SHIFT | Qt::CTRL | Qt::Key_Z),
         [](PlumetApp &, BookStore *store) { MenuCommands::redo(store); }},

        {MenuCommand::checkEveryPage, Menu::book, "Check Every Page",
         Key(Qt::SHIFT | Qt::CTRL | Qt::Key_K),
         [](PlumetApp &, BookStore *store) { MenuCommands::checkEveryPage(store); }},
        {MenuCommand::characters, Menu::book, "Characters and Art Style…", Key(),
         [](PlumetApp &, BookStore *store) {
             // Book commands pass along the focused store, which is null when no book window has
             // focus; what happens then is up to MenuCommands.
             MenuCommands::openSheet(store, BookSheet::characters);
         }},
        {MenuCommand::languages, Menu::book, "Languages…", Key(),
         [](PlumetApp &, BookStore *store) {
             MenuCommands::openSheet(store, BookSheet::editions);
         }},
        {MenuCommand::pageSizeFontAndTextSize, Menu::book, "Page Size, Font and Text Size…", Key(),
         [](PlumetApp &, BookStore *store) {
             MenuCommands::openSheet(store, BookSheet::settings);
         }},
        {MenuCommand::compareVersions, Menu::book, "Compare Versions…", Key(),
         [](PlumetApp &, BookStore *store) { MenuCommands::openSheet(store, BookSheet::compare); }},
        {MenuCommand::exportBook, Menu::book, "Export…", Key(Qt::CTRL | Qt::Key_E),
         [](PlumetApp &, BookStore *store) {
             MenuCommands::openSheet(store, BookSheet::exportBook);
         },
         true},
        {MenuCommand::showBookFolder, Menu::book, "Show Book Folder in File Manager", Key(),
         [](PlumetApp &, BookStore *store) { MenuCommands::showBookFolder(store); }},

        {MenuCommand::insertPageAfter, Menu::page, "Insert Page After", Key(),
         [](PlumetApp &, BookStore *store) {
             MenuCommands::runPageScript(store, Script::insertPageAfter);
         }},
        {MenuCommand::splitPage, Menu::page, "Split Page", Key(),
         [](PlumetApp &, BookStore *store) {
             MenuCommands::runPageScript(store, Script::splitPage);
         }},
        {MenuCommand::deletePage, Menu::page, "Delete Page", Key(),
         [](PlumetApp &, BookStore *store) {
             MenuCommands::runPageScript(store, Script::deletePage);
         }},
        {MenuCommand::picturePrompt, Menu::page, "Picture Prompt && ChatGPT…", Key(),
         [](PlumetApp &, BookStore *store) { MenuCommands::openSheet(store, BookSheet::picture); },
         true},
    };
    return rows;
}

// The & marks the menu's mnemonic letter.
const char *menuTitle(Menu menu) {
    switch (menu) {
    case Menu::application:
        return "&Talewick";
    case Menu::file:
        return "&File";
    case Menu::edit:
        return "&Edit";
    case Menu::book:
        return "&Book";
    case Menu::page:
        return "&Page";
    }
    // Reached only for a Menu value outside the enum; that menu then has an empty title.
    return "";
}

} // namespace

AppMenus::AppMenus(PlumetApp &app) : app_(app) {
    for (const CommandRow &row : commandTable()) {
        // Each action is a child of this object, which keeps it alive across all the windows it
        // appears in.
        auto *action = new QAction(QString(row.title), this);
        action->setShortcut(row.shortcut);
        // The roles let Qt place Settings and Quit where the platform expects them, such as the
        // application menu on macOS.
        if (row.command == MenuCommand::settings)
            action->setMenuRole(QAction::PreferencesRole);
        if (row.command == MenuCommand::quit)
            action->setMenuRole(QAction::QuitRole);
        connect(action, &QAction::triggered, this,
                [this, perform = row.perform] { perform(app_, app_.focusedStore()); });
        // The map is keyed by command, so a command listed twice in the table would keep only its
        // last action.
        actions_[row.command] = action;
    }
    followFocusedStore();
    connect(&app_, &PlumetApp::focusedStoreChanged, this, &AppMenus::followFocusedStore);
}

void AppMenus::followFocusedStore() {
    // Only Undo and Redo are disabled without a focused store; the other book commands stay
    // enabled and receive null.
    bool book = app_.focusedStore() != nullptr;
    action(MenuCommand::undo)->setEnabled(book);
    action(MenuCommand::redo)->setEnabled(book);
}

static void addMenus(QMainWindow &window, const std::map<MenuCommand, QAction *> &actions,
                     std::initializer_list<Menu> menus) {
    QMenuBar *bar = window.menuBar();
    for (Menu menu : menus) {
        // Each menu scans the whole table, so a row shows up under its own menu wherever it sits
        // among the others.
        QMenu *items = bar->addMenu(QString(menuTitle(menu)));
        for (const CommandRow &row : commandTable()) {
            if (row.menu != menu)
                continue;
            if (row.separatorBefore)
                items->addSeparator();
            // at() relies on the constructor having made an action for every row of the same
            // table.
            items->addAction(actions.at(row.command));
        }
    }
}

void AppMenus::addBookMenus(QMainWindow &window) const {
    // Adds all five menus, in the order the menu bar shows them.
    addMenus(window, actions_, {Menu::application, Menu::file, Menu::edit, Menu::book, Menu::page});
}

void AppMenus::addAppMenus(QMainWindow &window) const {
    // Windows without a book get only the application and File menus, so the Edit, Book and Page
    // commands are absent there.
    addMenus(window, actions_, {Menu::application, Menu::file});
}

} // namespace plumet
