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

struct CommandRow {
    MenuCommand command;
    Menu menu;
    const char *title;
    QKeySequence shortcut;
    bool separatorBefore = false;
};

// The menus in their order, each command in its place. "&&" shows one "&".
const std::vector<CommandRow> &commandTable() {
    static const std::vector<CommandRow> rows = {
        {MenuCommand::about, Menu::application, "About Talewick", {}},
        {MenuCommand::checkForUpdates, Menu::application, "Check for Updates…", {}},
        {MenuCommand::whatsNew, Menu::application, "What's New in Talewick", {}},
        {MenuCommand::settings, Menu::application, "Settings…",
         QKeySequence(Qt::CTRL | Qt::Key_Comma), true},
        {MenuCommand::quit, Menu::application, "Quit", QKeySequence(Qt::CTRL | Qt::Key_Q), true},

        {MenuCommand::newBook, Menu::file, "New Book…", QKeySequence(Qt::CTRL | Qt::Key_N)},
        {MenuCommand::openBook, Menu::file, "Open Book…", QKeySequence(Qt::CTRL | Qt::Key_O)},
        {MenuCommand::importPDF, Menu::file, "Import PDF…",
         QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_I)},

        {MenuCommand::undo, Menu::edit, "Undo", QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {MenuCommand::redo, Menu::edit, "Redo", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Z)},

        {MenuCommand::checkEveryPage, Menu::book, "Check Every Page",
         QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_K)},
        {MenuCommand::characters, Menu::book, "Characters and Art Style…", {}},
        {MenuCommand::languages, Menu::book, "Languages…", {}},
        {MenuCommand::pageSizeFontAndTextSize, Menu::book, "Page Size, Font and Text Size…", {}},
        {MenuCommand::compareVersions, Menu::book, "Compare Versions…", {}},
        {MenuCommand::exportBook, Menu::book, "Export…", QKeySequence(Qt::CTRL | Qt::Key_E), true},
        {MenuCommand::showBookFolder, Menu::book, "Show Book Folder in File Manager", {}},

        {MenuCommand::insertPageAfter, Menu::page, "Insert Page After", {}},
        {MenuCommand::splitPage, Menu::page, "Split Page", {}},
        {MenuCommand::deletePage, Menu::page, "Delete Page", {}},
        {MenuCommand::picturePrompt, Menu::page, "Picture Prompt && ChatGPT…", {}, true},
    };
    return rows;
}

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
    return "";
}

} // namespace

AppMenus::AppMenus(PlumetApp &app) : app_(app) {
    for (const CommandRow &row : commandTable()) {
        auto *action = new QAction(QString(row.title), this);
        action->setShortcut(row.shortcut);
        if (row.command == MenuCommand::settings)
            action->setMenuRole(QAction::PreferencesRole);
        if (row.command == MenuCommand::quit)
            action->setMenuRole(QAction::QuitRole);
        connect(action, &QAction::triggered, this,
                [this, command = row.command] { perform(command); });
        actions_[row.command] = action;
    }
    followFocusedStore();
    connect(&app_, &PlumetApp::focusedStoreChanged, this, &AppMenus::followFocusedStore);
}

void AppMenus::followFocusedStore() {
    bool book = app_.focusedStore() != nullptr;
    action(MenuCommand::undo)->setEnabled(book);
    action(MenuCommand::redo)->setEnabled(book);
}

static void addMenus(QMainWindow &window, const std::map<MenuCommand, QAction *> &actions,
                     std::initializer_list<Menu> menus) {
    QMenuBar *bar = window.menuBar();
    for (Menu menu : menus) {
        QMenu *items = bar->addMenu(QString(menuTitle(menu)));
        for (const CommandRow &row : commandTable()) {
            if (row.menu != menu)
                continue;
            if (row.separatorBefore)
                items->addSeparator();
            items->addAction(actions.at(row.command));
        }
    }
}

void AppMenus::addBookMenus(QMainWindow &window) const {
    addMenus(window, actions_, {Menu::application, Menu::file, Menu::edit, Menu::book, Menu::page});
}

void AppMenus::addAppMenus(QMainWindow &window) const {
    addMenus(window, actions_, {Menu::application, Menu::file});
}

void AppMenus::showAbout() {
    QMessageBox about(QApplication::activeWindow());
    about.setWindowTitle(QString("About Talewick"));
    about.setIconPixmap(Desktop::applicationIcon().pixmap(64, 64));
    about.setTextFormat(Qt::PlainText);
    about.setText(QStringLiteral("Talewick ") + QApplication::applicationVersion());
    about.setInformativeText(
        QString("Picture books as projects: your AI changes exactly the page you "
                "ask about, and every text stays inside its cloud — one size on "
                "every page."));
    about.exec();
}

void AppMenus::perform(MenuCommand command) {
    BookStore *store = app_.focusedStore();
    switch (command) {
    case MenuCommand::about:
        showAbout();
        return;
    case MenuCommand::checkForUpdates:
        if (UpdateController *controller = Updater::shared().controller())
            controller->checkForUpdates(UpdateController::Check::asked);
        return;
    case MenuCommand::whatsNew:
        WhatsNew::show();
        return;
    case MenuCommand::settings:
        app_.showSettings();
        return;
    case MenuCommand::quit:
        app_.quit();
        return;
    case MenuCommand::newBook:
        app_.router().newBook();
        return;
    case MenuCommand::openBook:
        app_.router().openPanel();
        return;
    case MenuCommand::importPDF:
        app_.router().importPDF();
        return;
    case MenuCommand::undo:
        MenuCommands::undo(store);
        return;
    case MenuCommand::redo:
        MenuCommands::redo(store);
        return;
    case MenuCommand::checkEveryPage:
        MenuCommands::checkEveryPage(store);
        return;
    case MenuCommand::characters:
        MenuCommands::openSheet(store, BookSheet::characters);
        return;
    case MenuCommand::languages:
        MenuCommands::openSheet(store, BookSheet::editions);
        return;
    case MenuCommand::pageSizeFontAndTextSize:
        MenuCommands::openSheet(store, BookSheet::settings);
        return;
    case MenuCommand::compareVersions:
        MenuCommands::openSheet(store, BookSheet::compare);
        return;
    case MenuCommand::exportBook:
        MenuCommands::openSheet(store, BookSheet::exportBook);
        return;
    case MenuCommand::showBookFolder:
        MenuCommands::showBookFolder(store);
        return;
    case MenuCommand::insertPageAfter:
        MenuCommands::runPageScript(store, MenuCommands::PageScript::insertPageAfter);
        return;
    case MenuCommand::splitPage:
        MenuCommands::runPageScript(store, MenuCommands::PageScript::splitPage);
        return;
    case MenuCommand::deletePage:
        MenuCommands::runPageScript(store, MenuCommands::PageScript::deletePage);
        return;
    case MenuCommand::picturePrompt:
        MenuCommands::openSheet(store, BookSheet::picture);
        return;
    }
}

} // namespace plumet
