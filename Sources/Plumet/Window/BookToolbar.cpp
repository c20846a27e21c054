/*
 * Builds the book window's top bar: undo and redo, the folder's name, the edition picker, the
 * Languages action, the two-segment view picker and the sheet actions, each passing the author's
 * choice to the store. The bar keeps no state of its own; it subscribes to the store's version,
 * book, language, view-mode and away changes and redraws from the store each time. The constructor
 * runs the follow methods once so the bar starts level with the store.
 */
#include "Window/BookToolbar.hpp"

#include "Desktop/Icons.hpp"
#include "Desktop/QtText.hpp"
#include "Store/BookStore.hpp"

#include "History/BookHistory.hpp"
#include "Model/LanguageNames.hpp"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace plumet {

using Desktop::toQString;

// An item with its label, symbol and help text, its label beside the symbol.
static QAction *item(QToolBar *bar, const char *label, const char *icon, const char *help) {
    QAction *action = bar->addAction(Icons::themed(icon), label);
    action->setToolTip(help);
    return action;
}

BookToolbar::BookToolbar(BookStore &store, QWidget *parent) : QToolBar(parent), store_(store) {
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setIconSize(QSize(16, 16));

    undo_ = item(this, "Undo", "edit-undo", "Undo the last change (every change is a version)");
    redo_ = item(this, "Redo", "edit-redo", "Redo");
    connect(undo_, &QAction::triggered, &store_, [this] { store_.undo(); });
    connect(redo_, &QAction::triggered, &store_, [this] { store_.redo(); });

    folder_ = new QLabel(Desktop::fromPath(store_.session().root().filename()), this);
    // Plain text, so a folder name holding characters such as "<" is shown as typed and never read
    // as markup.
    folder_->setTextFormat(Qt::PlainText);
    folder_->setForegroundRole(QPalette::PlaceholderText);
    folder_->setContentsMargins(8, 0, 8, 0);
    addWidget(folder_);

    auto *spacer = new QWidget(this);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    addWidget(spacer);

    edition_ = new QComboBox(this);
    edition_->setAccessibleName("Edition");
    edition_->setToolTip("The language edition you see and edit");
    edition_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Keys meant for the pages must never change the edition: the pickers
    // take the keyboard only when clicked.
    edition_->setFocusPolicy(Qt::ClickFocus);
    addWidget(edition_);
    // activated fires on the author's choice only, not on setCurrentIndex, so the updates made by
    // followLang never call back into setLang.
    connect(edition_, &QComboBox::activated, this, [this](int index) {
        store_.setLang(Desktop::toUTF8(edition_->itemData(index).toString()));
    });

    languages_ = item(this, "Languages", "globe", "Make the book in more languages in one step");
    connect(languages_, &QAction::triggered, this,
            [this] { store_.setSheet(BookSheet::editions); });

    // The view picker: two segments side by side.
    auto *view = new QWidget(this);
    view->setAccessibleName("View");
    auto *row = new QHBoxLayout(view);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(0);
    auto *group = new QButtonGroup(view);
    const char *viewHelp = "Spreads: the book as it opens in print (page 1 on the right, then "
                           "pairs). Pages: one card per page.";
    for (ViewMode mode : allViewModes) {
        auto *segment = new QToolButton(view);
        segment->setText(mode == ViewMode::spreads ? "Spreads" : "Pages");
        segment->setToolTip(viewHelp);
        segment->setCheckable(true);
        segment->setFocusPolicy(Qt::ClickFocus);
        // The button id is the mode's number, which idClicked turns back into a ViewMode.
        group->addButton(segment, int(mode));
        row->addWidget(segment);
        (mode == ViewMode::spreads ? spreads_ : pages_) = segment;
    }
    addWidget(view);
    connect(group, &QButtonGroup::idClicked, this,
            [this](int id) { store_.setViewMode(ViewMode(id)); });

    characters_ = item(this, "Characters", "system-users",
                       "Characters and art style: every picture prompt uses them");
    book_ = item(this, "Book", "format-font-size-more",
                 "Page size, font and text size for the whole book");
    export_ =
        item(this, "Export", "document-export", "PDF for Amazon print, home print, page images");
    panel_ = item(this, "Panel", "sidebar-expand-right", "Show or hide the right panel");
    connect(characters_, &QAction::triggered, this,
            [this] { store_.setSheet(BookSheet::characters); });
    connect(book_, &QAction::triggered, this, [this] { store_.setSheet(BookSheet::settings); });
    connect(export_, &QAction::triggered, this, [this] { store_.setSheet(BookSheet::exportBook); });
    connect(panel_, &QAction::triggered, this, &BookToolbar::panelToggled);

    store_.onChange(BookStore::Change::versions, this, &BookToolbar::followHistory);
    store_.onChange(BookStore::Change::book, this, &BookToolbar::followEditions);
    store_.onChange(BookStore::Change::lang, this, &BookToolbar::followLang);
    store_.onChange(BookStore::Change::viewMode, this, &BookToolbar::followViewMode);
    // A book found at its new place shows that folder's name.
    store_.onChange(BookStore::Change::away, this, [this] {
        folder_->setText(Desktop::fromPath(store_.session().root().filename()));
    });
    // Brings the bar level with the store now; followEditions also runs followLang, so the
    // language needs no call of its own.
    followHistory();
    followEditions();
    followViewMode();
}

QToolButton *BookToolbar::button(QAction *action) const {
    // Null when the action's widget is not a QToolButton or the action is not on this bar.
    return qobject_cast<QToolButton *>(widgetForAction(action));
}

// Undo and redo are offered as far as the history's newest versions allow:
// the store's version list is those versions, reloaded after every change.
void BookToolbar::followHistory() {
    BookHistory::UndoState state = BookHistory::undoState(store_.versions());
    // With three real versions, depth 1 gives 2 < 3 and undo is on; depth 2 gives 3 < 3 and it is
    // off.
    undo_->setEnabled(state.depth + 1 < state.real.size());
    redo_->setEnabled(state.depth > 0);
}

// One entry per edition of the committed book, main language first.
void BookToolbar::followEditions() {
    QStringList codes;
    for (const std::string &code : store_.book().languages)
        codes << toQString(code);
    QStringList shown;
    for (int i = 0; i < edition_->count(); ++i)
        shown << edition_->itemData(i).toString();
    // The box is rebuilt only when the codes or their order differ, so a book change that leaves
    // the editions alone keeps the list and its current item.
    if (codes != shown) {
        // Blocks the box's signals while it is cleared and refilled, so listeners do not see the
        // passing index changes.
        QSignalBlocker quiet(edition_);
        edition_->clear();
        for (const QString &code : codes)
            edition_->addItem(toQString(LanguageNames::name(Desktop::toUTF8(code))), code);
    }
    followLang();
}

void BookToolbar::followLang() {
    QSignalBlocker quiet(edition_);
    // findData gives -1 for a language the box lacks, which leaves no item chosen.
    edition_->setCurrentIndex(edition_->findData(toQString(store_.lang())));
}

// Checking one segment is enough: a QButtonGroup is exclusive by default, so the other one
// unchecks.
void BookToolbar::followViewMode() {
    (store_.viewMode() == ViewMode::spreads ? spreads_ : pages_)->setChecked(true);
}

} // namespace plumet
