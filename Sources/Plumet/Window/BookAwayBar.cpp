/*
 * A caution bar that the store's away change shows or hides, rewriting its message each time. The
 * Find button and the save answer to the closing question both go through findBook, which opens a
 * folder chooser near where the book stood and hands the chosen folder to the store.
 */
#include "Window/BookAwayBar.hpp"

#include "Desktop/Dialogs.hpp"
#include "Desktop/MessageText.hpp"
#include "Desktop/QtText.hpp"
#include "Store/BookStore.hpp"

#include <QPushButton>

namespace plumet {

BookAwayBar::BookAwayBar(BookStore &store, QWidget *parent)
    : NoticeBar(PanelLook::Sign::caution, parent), store_(store) {
    find_ = addButton("Find the Book\u2026");
    find_->setToolTip("Choose the folder the book is in now; what you typed is saved there");
    close_ = addButton("Close Window");
    connect(find_, &QPushButton::clicked, this, [this] { findBook(); });
    connect(close_, &QPushButton::clicked, this, [this] { window()->close(); });
    store_.onChange(BookStore::Change::away, this, &BookAwayBar::follow);
    // Run once here so a bar made while the book is already away shows at once, not only at the
    // next change.
    follow();
}

void BookAwayBar::follow() {
    const std::optional<std::filesystem::path> &away = store_.away();
    setVisible(away.has_value());
    if (!away)
        return;
    setMessage(Desktop::toQString(BookStore::awayFrom(*away) +
                                  " What you type stays in this window; find the book at its new "
                                  "place to save it there, or close the window."));
}

// Where the book was: the folder that held it, or, when that went too, the
// nearest folder above it that is still there. The book is most often found
// near where it was, and the panel opens there.
static std::filesystem::path whereItWas(const std::filesystem::path &book) {
    std::filesystem::path folder = book.parent_path();
    std::error_code error;
    // Climbs while the folder is not a directory; a path with no relative part, such as the root
    // or an empty path, ends the loop even when nothing above it exists.
    while (!std::filesystem::is_directory(folder, error) && folder.has_relative_path())
        folder = folder.parent_path();
    return folder;
}

bool BookAwayBar::findBook() {
    const std::optional<std::filesystem::path> &away = store_.away();
    // With no away path, the chooser is given no starting folder.
    std::optional<std::filesystem::path> folder = Desktop::service<Dialogs>().chooseFolder(
        QString("Find the Book"), QString("Choose"),
        away ? std::optional(whereItWas(*away)) : std::nullopt);
    if (!folder)
        return false;
    return store_.findBook(*folder);
}

std::optional<QString> BookAwayBar::typedWordsQuestion() const {
    std::vector<std::string> held = store_.textsHeld();
    // No question while the book is in place or nothing is held, so the window closes without
    // asking.
    if (!store_.away() || held.empty())
        return std::nullopt;
    return Desktop::toQString("What you typed in " + Desktop::listed(held) +
                              " is not saved: this book is no longer where it was opened. Save "
                              "it in the book at its new place? If you don't, it is lost.");
}

bool BookAwayBar::saveTypedWords() { return findBook(); }

} // namespace plumet
