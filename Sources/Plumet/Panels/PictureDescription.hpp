#pragma once

#include "Desktop/TypedWords.hpp"

#include "Model/Page.hpp"

#include <QWidget>

class QPlainTextEdit;
class QPushButton;

namespace plumet {

class BookStore;
class Disclosure;

// Edits what the page's picture shows, the scene that picture prompts use:
// a closed group "What the picture shows" holding an editor and, while the
// text differs from the page's, "Save Description". Nothing typed goes to
// the store before the author saves it. The inspector makes a new one for
// every revision of the book, unless the author has typed words into it:
// then it follows the page as it is now, keeping them, and before they
// would be dropped the author is asked.
class PictureDescription : public QWidget, public TypedWords {
    Q_OBJECT

  public:
    PictureDescription(BookStore &store, Page page, QWidget *parent = nullptr);

    const std::string &pageID() const { return page_.id; }
    // Whether the editor holds words that differ from the page's.
    bool typed() const;
    // Takes the page as the book has it now (the same page): words typed are
    // kept, and the button shows while they differ from its description;
    // with none typed, the editor shows the new description.
    void follow(Page page);

    std::optional<QString> typedWordsQuestion() const override;
    bool saveTypedWords() override;

    Disclosure *group() const { return group_; }
    QPlainTextEdit *editor() const { return editor_; }
    QPushButton *saveButton() const { return save_; }

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void showSaveButton();

    BookStore &store_;
    Page page_;
    // The description the author began typing over: a save that finds other
    // words in the book tells the author.
    std::string startedFrom_;
    Disclosure *group_ = nullptr;
    QPlainTextEdit *editor_ = nullptr;
    QPushButton *save_ = nullptr;
};

} // namespace plumet
