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

bool BookAwayBar::findBook() {
    std::optional<std::filesystem::path> folder =
        Desktop::service<Dialogs>().chooseFolder(QString("Find the Book"), QString("Choose"));
    if (!folder)
        return false;
    return store_.findBook(*folder);
}

std::optional<QString> BookAwayBar::typedWordsQuestion() const {
    std::vector<std::string> held = store_.textsHeld();
    if (!store_.away() || held.empty())
        return std::nullopt;
    return Desktop::toQString("What you typed in " + Desktop::listed(held) +
                              " is not saved: this book is no longer where it was opened. Save "
                              "it in the book at its new place? If you don't, it is lost.");
}

bool BookAwayBar::saveTypedWords() { return findBook(); }

} // namespace plumet
