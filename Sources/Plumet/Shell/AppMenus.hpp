#pragma once

#include <QObject>

#include <map>

class QAction;
class QMainWindow;

namespace plumet {

class PlumetApp;

// Every command of the menus. Linux has no menu bar of the application's
// own: each book window carries all the menus, and the welcome and settings
// windows the application's menu and the File menu.
enum class MenuCommand {
    // "Talewick", the application's menu
    about,
    checkForUpdates,
    whatsNew,
    settings,
    quit,
    // File
    newBook,
    openBook,
    importPDF,
    // Edit
    undo,
    redo,
    // Book
    checkEveryPage,
    characters,
    languages,
    pageSizeFontAndTextSize,
    compareVersions,
    exportBook,
    showBookFolder,
    // Page
    insertPageAfter,
    splitPage,
    deletePage,
    picturePrompt,
};

// One action per command, shared by the menus of every window, acting on
// the application or on the store of the book window that has focus. Undo and
// Redo are enabled only while a book window has focus; every other command
// is always enabled and does nothing without a book window.
class AppMenus : public QObject {
    Q_OBJECT

  public:
    explicit AppMenus(PlumetApp &app);

    QAction *action(MenuCommand command) const { return actions_.at(command); }

    // The menu bar of a book window: Talewick, File, Edit, Book, Page.
    void addBookMenus(QMainWindow &window) const;
    // The menu bar of the welcome and settings windows: Talewick, File.
    void addAppMenus(QMainWindow &window) const;

  private:
    void followFocusedStore();

    PlumetApp &app_;
    std::map<MenuCommand, QAction *> actions_;
};

} // namespace plumet
