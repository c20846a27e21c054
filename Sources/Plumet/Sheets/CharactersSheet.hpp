#pragma once

#include "Desktop/TypedWords.hpp"
#include "Sheets/SheetFrame.hpp"
#include "Store/CharactersEdit.hpp"

#include "Model/CharacterSpec.hpp"

#include <optional>
#include <string>
#include <vector>

class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace plumet {

class BookStore;

// The book's art style and its recurring characters, each with a name per
// edition and a description of its looks: what every picture prompt carries.
// The sheet edits copies; "Save" puts what the author changed of them (per
// character, the art style, each name, the look) onto the book as it is
// then, as one version, and leaves the rest as the book has it; while the
// sheet is open, what the author has not changed follows the book. Closed
// with words typed and not saved, it asks first. It can also have ChatGPT
// learn all of it from the pages' pictures.
class CharactersSheet : public SheetFrame, public TypedWords {
    Q_OBJECT

  public:
    CharactersSheet(BookStore &store, QWidget *parent);

    // The sheet's copies.
    const std::string &art() const { return edit_.art; }
    std::vector<CharacterSpec> characters() const { return edit_.shownCharacters(); }

    // A new character with a new id, "character" and a number: the count of
    // characters plus one, or the next number free.
    void addCharacter();
    // Takes away the character at that place of the list.
    void removeCharacter(std::size_t index);
    // Commits what the author changed as one version "Characters and art
    // style". Two characters with one id are refused with a message: every
    // prompt names characters by id, and one would shadow the other; so is a
    // character the author changed that the book no longer has. False when
    // nothing was saved.
    bool save();
    // Starts a learning run; its result replaces the copies when it ends.
    void learn();

    std::optional<QString> typedWordsQuestion() const override;
    bool saveTypedWords() override { return save(); }

    // The parts, for the tests.
    QPlainTextEdit *artEditor() const { return artEditor_; }
    std::vector<QGroupBox *> characterBoxes() const;
    QPushButton *addButton() const { return add_; }
    QPushButton *learnButton() const { return learn_; }
    QPushButton *saveButton() const { return save_; }

    static constexpr QSize sheetSize{680, 620};
    // The name fields beside a character's id; more editions' fields go on
    // further lines.
    static constexpr std::size_t namesPerLine = 3;

  private:
    // The fields of one character's box.
    struct Fields {
        std::vector<QLineEdit *> names; // one per edition shown
        QPlainTextEdit *look = nullptr;
    };

    // Takes the copies from the store's book and shows them.
    void load();
    void followBook();
    // Shows the copies: boxes made anew when the characters or the editions
    // changed, else the fields that differ set in place.
    void showCharacters();
    void makeBoxes();
    QGroupBox *characterBox(std::size_t index);
    std::optional<std::string> repeatedID() const;

    BookStore &store_;
    CharactersEdit edit_;
    // The characters' ids and the editions whose boxes are shown.
    std::vector<std::string> idsShown_;
    std::vector<std::string> languagesShown_;
    std::vector<Fields> fields_;

    QPlainTextEdit *artEditor_ = nullptr;
    QWidget *list_ = nullptr;
    QVBoxLayout *boxes_ = nullptr;
    QPushButton *add_ = nullptr;
    QPushButton *learn_ = nullptr;
    QPushButton *save_ = nullptr;
};

} // namespace plumet
