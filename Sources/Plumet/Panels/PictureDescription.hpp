#pragma once

#include "Model/Page.hpp"

#include <QWidget>

class QPlainTextEdit;
class QPushButton;

namespace plumet {

class BookStore;
class Disclosure;

// Edits what the page's picture shows, the scene that picture prompts use:
// a closed group "What the picture shows" holding an editor and, while the
// text differs from the page's, "Save Description". The inspector makes a
// new one for every revision of the book, so an unsaved text is dropped then
// and the group shows closed again.
class PictureDescription : public QWidget {
    Q_OBJECT

  public:
    PictureDescription(BookStore &store, Page page, QWidget *parent = nullptr);

    Disclosure *group() const { return group_; }
    QPlainTextEdit *editor() const { return editor_; }
    QPushButton *saveButton() const { return save_; }

  private:
    void save();

    BookStore &store_;
    Page page_;
    Disclosure *group_ = nullptr;
    QPlainTextEdit *editor_ = nullptr;
    QPushButton *save_ = nullptr;
};

} // namespace plumet
