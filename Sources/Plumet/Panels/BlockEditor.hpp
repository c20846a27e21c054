#pragma once

#include <QGroupBox>
#include <QString>

#include <optional>
#include <string>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace plumet {

class BookStore;
class Disclosure;

// Edits one text block of the selected page in the shown edition: its text,
// how it fits its place, whether it fits after the last check, the place set
// to the picture's own light area, and the main edition's text for
// reference. Typing goes to the store's draft at every change; the store
// makes it one version 1.2 s after the last key. The inspector makes a new
// editor for another page, block or edition, and calls `follow` whenever the
// store changes.
class BlockEditor : public QGroupBox {
    Q_OBJECT

  public:
    BlockEditor(BookStore &store, std::string pageID, std::string blockID,
                QWidget *parent = nullptr);

    // Follows the store: the block as it is now, the last check's verdict,
    // and the text again when the book has a new revision.
    void follow();

    // One block in one edition in one state of the book.
    struct Key {
        std::string pageID;
        std::string blockID;
        std::string lang;
        int revision = 0;
        bool operator==(const Key &) const = default;
    };
    // The key of this editor's block as the store shows it now.
    Key key() const;

    QPlainTextEdit *editor() const { return editor_; }
    QComboBox *fitPicker() const { return fitPicker_; }
    QWidget *statusRow() const { return statusRow_; }
    QLabel *status() const { return status_; }
    QPushButton *findCloudButton() const { return findCloud_; }
    Disclosure *original() const { return original_; }

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void load();
    void typed();
    void chooseFit(int index);
    void findCloud();

    BookStore &store_;
    std::string pageID_;
    std::string blockID_;
    std::optional<Key> loadedKey_; // of the text in the editor
    QString loadedText_;           // as the editor took it from the block
    bool loading_ = false;

    QComboBox *fitPicker_ = nullptr;
    QPlainTextEdit *editor_ = nullptr;
    QWidget *statusRow_ = nullptr;
    QLabel *statusSign_ = nullptr;
    QLabel *status_ = nullptr;
    QPushButton *findCloud_ = nullptr;
    Disclosure *original_ = nullptr;
    QLabel *originalText_ = nullptr;
};

} // namespace plumet
