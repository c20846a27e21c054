#pragma once

#include "Desktop/TypedWords.hpp"
#include "Window/NoticeBar.hpp"

class QPushButton;

namespace plumet {

class BookStore;

// Shown while the window's book is no longer in the folder it was opened
// from (the store's `away`): it says so in plain words and offers what a
// careful editor does, to find the book at its new place (a folder panel;
// the store checks that the folder holds this same book, and the window
// goes on there, saving the words typed meanwhile) or to close the window.
// Before the window goes with words typed and not saved, the author is
// asked, and Save finds the book first.
class BookAwayBar : public NoticeBar, public TypedWords {
    Q_OBJECT

  public:
    explicit BookAwayBar(BookStore &store, QWidget *parent = nullptr);

    // Asks for the book's new folder and goes on there. False when the
    // author cancelled or the folder was refused (the store says why).
    bool findBook();

    std::optional<QString> typedWordsQuestion() const override;
    bool saveTypedWords() override;

    QPushButton *findButton() const { return find_; }
    QPushButton *closeButton() const { return close_; }

  private:
    void follow();

    BookStore &store_;
    QPushButton *find_ = nullptr;
    QPushButton *close_ = nullptr;
};

} // namespace plumet
