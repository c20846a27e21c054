#pragma once

#include <QToolBar>

class QAction;
class QButtonGroup;
class QComboBox;
class QLabel;
class QToolButton;

namespace plumet {

class BookStore;

// The book window's toolbar: undo and redo, the book folder's name, the
// shown edition, the book-wide sheets, spreads or pages, and the button that
// shows or hides the right panel. Every item acts on the store; the toolbar
// keeps nothing of its own and follows the store's changes.
class BookToolbar : public QToolBar {
    Q_OBJECT

  public:
    explicit BookToolbar(BookStore &store, QWidget *parent = nullptr);

    QAction *undoAction() const { return undo_; }
    QAction *redoAction() const { return redo_; }
    QComboBox *editionPicker() const { return edition_; }
    QToolButton *spreadsSegment() const { return spreads_; }
    QToolButton *pagesSegment() const { return pages_; }
    // The button of an action, for the tests and the snapshot mode.
    QToolButton *button(QAction *action) const;
    // The book-wide items, in their order: Languages, Characters, Book,
    // Export, Panel.
    QAction *languagesAction() const { return languages_; }
    QAction *charactersAction() const { return characters_; }
    QAction *bookAction() const { return book_; }
    QAction *exportAction() const { return export_; }
    QAction *panelAction() const { return panel_; }
    // The book folder's name (a window title bar here has no second line).
    QLabel *folderLabel() const { return folder_; }

  signals:
    // "Panel" was pressed: the window shows or hides its right panel.
    void panelToggled();

  private:
    void followHistory();
    void followEditions();
    void followLang();
    void followViewMode();

    BookStore &store_;
    QAction *undo_ = nullptr;
    QAction *redo_ = nullptr;
    QLabel *folder_ = nullptr;
    QComboBox *edition_ = nullptr;
    QAction *languages_ = nullptr;
    QToolButton *spreads_ = nullptr;
    QToolButton *pages_ = nullptr;
    QAction *characters_ = nullptr;
    QAction *book_ = nullptr;
    QAction *export_ = nullptr;
    QAction *panel_ = nullptr;
};

} // namespace plumet
