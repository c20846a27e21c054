#pragma once

#include <QDialog>
#include <QPointer>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace plumet {

// The frame of every sheet of a book window: a title line with "Done" over
// a divider, then the sheet's own content. A sheet derives from it, hands it
// its content and gives itself its fixed size; the frame sets none. "Done"
// (or Return) only closes the sheet: the frame saves nothing, so whatever a
// sheet has not committed through its own buttons goes with it. A sheet that
// holds typed words (a `TypedWords`) asks the author first, however it is
// closed (Done, Escape, its window closed, Quit), and while it holds them
// Return in one of its fields does not close it.
class SheetFrame : public QDialog {
    Q_OBJECT

  public:
    SheetFrame(const QString &title, QWidget *parent);

    QLabel *titleLabel() const { return title_; }
    QPushButton *doneButton() const { return done_; }

    // Closes the sheet with the result, once the author let its typed words
    // go; otherwise the sheet stays open.
    void done(int result) override;

    // While one lives, the sheet is answering what the author asked of it
    // with its own button (a save, an export): a failure told then is that
    // answer, which the author looks for over the sheet, at once. Any other
    // failure waits for the sheet to close (BookWindow).
    class Answering {
      public:
        explicit Answering(SheetFrame &sheet) : sheet_(&sheet) { ++sheet.answering_; }
        ~Answering() {
            if (sheet_)
                --sheet_->answering_;
        }
        Answering(const Answering &) = delete;
        Answering &operator=(const Answering &) = delete;

      private:
        QPointer<SheetFrame> sheet_;
    };
    bool answering() const { return answering_ > 0; }

  protected:
    // Puts the sheet's content under the divider, filling the rest.
    void setContent(QWidget *content);
    // Called by a sheet whose typed words changed: Return presses "Done"
    // only while the sheet holds none.
    void typedWordsChanged();
    void keyPressEvent(QKeyEvent *event) override;

  private:
    bool holdsTypedWords() const;

    QLabel *title_ = nullptr;
    QPushButton *done_ = nullptr;
    QVBoxLayout *layout_ = nullptr;
    int answering_ = 0;
};

} // namespace plumet
