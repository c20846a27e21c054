#pragma once

#include "Sheets/SheetFrame.hpp"

#include "Model/CharacterSpec.hpp"

#include <optional>
#include <string>
#include <vector>

class QGroupBox;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace plumet {

class BookStore;

// The book's art style and its recurring characters, each with a name per
// edition and a description of its looks: what every picture prompt carries.
// The sheet edits copies; "Save" puts what the author changed of them (the
// art style, the characters) into the book as it is now, as one version, and
// leaves the rest as it is there; while the sheet is open, what the author
// has not changed follows the book. It can also have ChatGPT learn all of it
// from the pages' pictures.
class CharactersSheet : public SheetFrame {
    Q_OBJECT

  public:
    CharactersSheet(BookStore &store, QWidget *parent);

    // The sheet's copies.
    const std::string &art() const { return art_; }
    const std::vector<CharacterSpec> &characters() const { return chars_; }

    // A new character with a new id, "character" and a number: the count of
    // characters plus one, or the next number free.
    void addCharacter();
    // Takes away the character at that place of the list.
    void removeCharacter(std::size_t index);
    // Commits the copies as one version "Characters and art style". Two
    // characters with one id are refused with a message: every prompt names
    // characters by id, and one would shadow the other.
    void save();
    // Starts a learning run; its result replaces the copies when it ends.
    void learn();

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
    // Shows the copies: the art style and one box per character.
    void load();
    void followBook();
    void showCharacters();
    QGroupBox *characterBox(std::size_t index);
    std::optional<std::string> repeatedID() const;

    BookStore &store_;
    std::string art_;
    std::vector<CharacterSpec> chars_;
    // The copies as the store's book last had them: what the author changed
    // is what differs from them.
    std::string startArt_;
    std::vector<CharacterSpec> startChars_;
    // The editions whose name fields are shown.
    std::vector<std::string> languagesShown_;

    QPlainTextEdit *artEditor_ = nullptr;
    QWidget *list_ = nullptr;
    QVBoxLayout *boxes_ = nullptr;
    QPushButton *add_ = nullptr;
    QPushButton *learn_ = nullptr;
    QPushButton *save_ = nullptr;
};

} // namespace plumet
