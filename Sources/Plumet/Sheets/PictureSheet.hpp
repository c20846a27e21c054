#pragma once

#include "Sheets/SheetFrame.hpp"

#include "AI/PictureJob.hpp"

#include <string>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace plumet {

class BookStore;

// The picture of the selected page: the prompt the system writes for it, to
// read, edit and copy; a new picture from it, a change of the current one or
// its painted clouds removed, each drawn by ChatGPT in the store; or a
// picture file of the author's own. The sheet closes as soon as a job starts.
class PictureSheet : public SheetFrame {
    Q_OBJECT

  public:
    PictureSheet(BookStore &store, QWidget *parent);

    const std::string &prompt() const { return prompt_; }
    const std::string &edit() const { return edit_; }
    bool copied() const { return copied_; }

    // Starts a picture job on the selected page and closes; for a new
    // picture, an edited prompt first becomes the page's picture description.
    void make(const PictureJob &job);
    // Puts a picture file the author chooses on the page, and closes.
    void choose();
    // Puts the prompt on the clipboard.
    void copyPrompt();

    // The parts, for the tests.
    QPlainTextEdit *promptEditor() const { return promptEditor_; }
    QPushButton *copyButton() const { return copy_; }
    QPushButton *makeButton() const { return make_; }
    QPushButton *chooseButton() const { return choose_; }
    QPushButton *cleanButton() const { return clean_; }
    QLineEdit *editField() const { return editField_; }
    QPushButton *changeButton() const { return change_; }
    QLabel *editionNote() const { return editionNote_; }

    static constexpr QSize sheetSize{680, 560};

  private:
    // A picture made or chosen away from the main language is for the shown
    // edition only.
    bool perLanguage() const;
    // "Page n": the selected page's position in the shown book, 0 without one.
    std::string pageName() const;

    BookStore &store_;
    std::string prompt_;
    std::string edit_;
    bool copied_ = false;

    QPlainTextEdit *promptEditor_ = nullptr;
    QPushButton *copy_ = nullptr;
    QPushButton *make_ = nullptr;
    QPushButton *choose_ = nullptr;
    QPushButton *clean_ = nullptr;
    QLineEdit *editField_ = nullptr;
    QPushButton *change_ = nullptr;
    QLabel *editionNote_ = nullptr;
};

} // namespace plumet
