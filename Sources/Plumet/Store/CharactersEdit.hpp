#pragma once

#include "Model/Book.hpp"
#include "Model/CharacterSpec.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace plumet {

// What the author changes of the book's art style and characters in the
// characters sheet, kept beside what the book had where the author has not
// changed it, so that the change goes onto the book as it is when it is
// saved: per character and per field (the art style, each name, the look),
// only what the author changed. A field the author has not changed follows
// the book; so does a character the author has not touched, also when it is
// deleted elsewhere, and a character added elsewhere joins the list.
struct CharactersEdit {
    // One character of the sheet.
    struct Character {
        // As the sheet shows it, with what the author changed.
        CharacterSpec shown;
        // As the book has it, field by field where the author has not changed
        // the field since (and as it was when the author changed it where the
        // author has); none for a character the author added.
        std::optional<CharacterSpec> start;

        bool operator==(const Character &) const = default;
    };

    std::string art;
    std::string startArt;
    // In the sheet's order: the book's, then those the author added.
    std::vector<Character> characters;
    // The characters the author took away, as the book had them.
    std::vector<CharacterSpec> removed;

    bool operator==(const CharactersEdit &) const = default;

    // The book's art style and characters, nothing changed yet.
    static CharactersEdit of(const Book &book);

    // The characters as the sheet shows them.
    std::vector<CharacterSpec> shownCharacters() const;

    // Appends a new character with a new id: "character" and the count of
    // characters plus one, or the next number no character of the sheet has.
    void add();
    // Takes away the character at that place of the list.
    void remove(std::size_t index);

    // Whether the author typed words that are not in the book: an art style,
    // a name or a look changed, or a new character with a name or a look.
    // A character only taken away, or added and left blank, holds none.
    bool typed() const;

    // Follows a newer book: every field the author has not changed takes the
    // book's value, a character the author has not touched that the book no
    // longer has goes, a character new in the book joins the list (at the
    // place the book gives it), and a character the author added whose id
    // the book now gives another character gets a new id. What the author
    // changed stays, also on a character the book no longer has.
    void follow(const Book &book);

    // The book with the author's changes made on it: `book` as it is now,
    // followed as `follow` does, its art style and characters those shown.
    // A character the author changed that `book` no longer has (deleted or
    // renamed elsewhere) is refused with a CommandError that names it.
    Book onto(Book book) const;
};

} // namespace plumet
