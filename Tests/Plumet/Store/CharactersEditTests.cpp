// What the author changes in the characters sheet, made on the book as it
// is when it is saved: per character and per field, only what the author
// changed; what the book changed meanwhile stays, and a character the author
// changed that the book lost is refused.
#include "Store/CharactersEdit.hpp"

#include "Model/CommandError.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace plumet {
namespace {

using ::testing::HasSubstr;

// Builds a spec from an id, names and look; names go in with insert_or_assign, so a language code
// given twice keeps its last name.
CharacterSpec character(std::string id, std::vector<std::pair<std::string, std::string>> names,
                        std::string look) {
    CharacterSpec spec{.id = std::move(id), .look = std::move(look)};
    for (auto &[code, name] : names)
        spec.names.insert_or_assign(code, name);
    return spec;
}

// Each look in the cases differs in its dress colour, so the expected look shows at once whose
// change won: YELLOW is the starting one, BLUE the book's change meanwhile, GREEN the author's.
const CharacterSpec wangari =
    character("wangari", {{"en", "Wangari"}}, "A girl in a YELLOW dress.");
const CharacterSpec mother = character("mother", {{"en", "Mother"}}, "A tall woman.");
const CharacterSpec tree = character("tree", {{"en", "Tree"}}, "A fig tree.");

// Most cases expect the art style "Ink." because this default is what both the starting book and
// the book at save carry unless a case sets another.
Book bookWith(std::vector<CharacterSpec> characters, std::string art = "Ink.") {
    Book book;
    book.artStyle = std::move(art);
    book.characters = std::move(characters);
    return book;
}

// The place of a character of the sheet, by id.
std::size_t at(const CharactersEdit &edit, const std::string &id) {
    // Returns the first character with the id, so with two alike ids only the first is found; when
    // none matches it records a failure and returns 0, letting the case go on against the first
    // character.
    for (std::size_t i = 0; i < edit.characters.size(); ++i) {
        if (edit.characters[i].shown.id == id)
            return i;
    }
    ADD_FAILURE() << "no character " << id;
    return 0;
}

// Returns a reference into the sheet, so the cases' assignments through it are the author's
// typing.
CharacterSpec &shown(CharactersEdit &edit, const std::string &id) {
    return edit.characters[at(edit, id)].shown;
}

// Flattens characters to text so that one EXPECT_EQ compares order, ids, names and looks together
// and prints a readable difference; both sides iterate names the same way, so their order cannot
// make a false mismatch.
std::string describe(const std::vector<CharacterSpec> &characters) {
    std::string text;
    for (const CharacterSpec &spec : characters) {
        text += spec.id + "{";
        for (const auto &[code, name] : spec.names)
            text += code + "=" + name + " ";
        text += "| " + spec.look + "} ";
    }
    return text;
}

TEST(CharactersEdit, TheAuthorsChangesGoOntoTheBookAsItIsNow) {
    // start is the book the sheet opens on, now the book it is saved onto, and art and saved what
    // the saved book must hold.
    struct Case {
        const char *name;
        Book start;
        // What the author does in the sheet.
        std::function<void(CharactersEdit &)> author;
        // The book when the author saves.
        Book now;
        std::string art;
        std::vector<CharacterSpec> saved;
    };
    // Each variant differs from wangari in one field, a look or one name, so a case can tell field
    // by field which side's value was kept.
    CharacterSpec blue = wangari;
    blue.look = "A girl in a BLUE dress.";
    CharacterSpec french = wangari;
    french.names.insert_or_assign("fr", "Wangari (fr)");
    CharacterSpec frenchBlue = blue;
    frenchBlue.names.insert_or_assign("fr", "Wangari (fr)");
    CharacterSpec green = wangari;
    green.look = "A girl in a GREEN dress.";
    CharacterSpec renamedElsewhere = wangari;
    renamedElsewhere.names.insert_or_assign("en", "Wangari Maathai");
    CharacterSpec renamedAndFrench = renamedElsewhere;
    renamedAndFrench.names.insert_or_assign("fr", "Wangari (fr)");
    // Both share the id "character1": one is in the book at save, the other is what the author
    // typed, and the case expects the author's one to come out as "character3".
    CharacterSpec otherCharacter1 = character("character1", {{"en", "Grandmother"}}, "Old.");
    CharacterSpec authorsNew = character("character1", {{"en", "Baby"}}, "Small.");
    CharacterSpec authorsNewRenumbered = authorsNew;
    authorsNewRenumbered.id = "character3";

    const Case cases[] = {
        {"a character added elsewhere stays",
         bookWith({wangari}),
         [](CharactersEdit &edit) { shown(edit, "wangari").look = "A girl in a GREEN dress."; },
         bookWith({wangari, mother}),
         "Ink.",
         {green, mother}},
        {"a look changed elsewhere stays when the author changed only a name",
         bookWith({wangari}),
         [](CharactersEdit &edit) {
             shown(edit, "wangari").names.insert_or_assign("fr", "Wangari (fr)");
         },
         bookWith({blue}),
         "Ink.",
         {frenchBlue}},
        {"a character the author did not touch follows the book",
         bookWith({wangari, tree}),
         [](CharactersEdit &edit) { shown(edit, "tree").look = "A tall fig tree."; },
         bookWith({blue, tree}),
         "Ink.",
         {blue, character("tree", {{"en", "Tree"}}, "A tall fig tree.")}},
        {"a name changed elsewhere stays beside the name the author typed",
         bookWith({wangari}),
         [](CharactersEdit &edit) {
             shown(edit, "wangari").names.insert_or_assign("fr", "Wangari (fr)");
         },
         bookWith({renamedElsewhere}),
         "Ink.",
         {renamedAndFrench}},
        {"the field the author changed is the author's",
         bookWith({wangari}),
         [](CharactersEdit &edit) { shown(edit, "wangari").look = "A girl in a GREEN dress."; },
         bookWith({blue}),
         "Ink.",
         {green}},
        {"an art style changed elsewhere stays when the author left it",
         bookWith({wangari}),
         [](CharactersEdit &edit) { shown(edit, "wangari").look = "A girl in a GREEN dress."; },
         bookWith({wangari}, "Gouache."),
         "Gouache.",
         {green}},
        {"the art style the author typed is the author's",
         bookWith({wangari}),
         [](CharactersEdit &edit) { edit.art = "Pencil."; },
         bookWith({blue, mother}, "Gouache."),
         "Pencil.",
         {blue, mother}},
        {"a character the author did not touch goes when deleted elsewhere",
         bookWith({wangari, tree}),
         [](CharactersEdit &edit) { shown(edit, "wangari").look = "A girl in a GREEN dress."; },
         bookWith({wangari}),
         "Ink.",
         {green}},
        {"a character the author took away goes, changed elsewhere or not",
         bookWith({wangari, tree}),
         [](CharactersEdit &edit) { edit.remove(at(edit, "wangari")); },
         bookWith({blue, tree, mother}),
         "Ink.",
         {tree, mother}},
        {"a character the author added goes after the book's",
         bookWith({wangari}),
         [](CharactersEdit &edit) {
             edit.add();
             shown(edit, "character2").names.insert_or_assign("en", "Mother");
         },
         bookWith({wangari, tree}),
         "Ink.",
         {wangari, tree, character("character2", {{"en", "Mother"}}, "")}},
        {"a character the author added under an id given meanwhile to another gets a new one",
         bookWith({}),
         [authorsNew](CharactersEdit &edit) {
             edit.add();
             // Assigning the whole spec also sets its id to "character1", the id add gave, which
             // the book meanwhile gave to another character; that clash is what must lead to a new
             // id.
             shown(edit, "character1") = authorsNew;
         },
         bookWith({otherCharacter1, tree}),
         "Ink.",
         {otherCharacter1, tree, authorsNewRenumbered}},
        {"nothing changed by the author leaves the book as it is now",
         bookWith({wangari}),
         [](CharactersEdit &) {},
         bookWith({mother, blue}, "Gouache."),
         "Gouache.",
         {mother, blue}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The sheet keeps the book it was opened on, so that at save it can tell the author's
        // changes from the book's.
        CharactersEdit edit = CharactersEdit::of(c.start);
        c.author(edit);
        Book saved = edit.onto(c.now);
        EXPECT_EQ(saved.artStyle, c.art);
        EXPECT_EQ(describe(saved.characters), describe(c.saved));

        // While the sheet is open it shows the same: the author's changes on
        // the book as it is now.
        CharactersEdit followed = edit;
        // Following the book as it is now must show what saving onto it gives, art and characters
        // alike.
        followed.follow(c.now);
        EXPECT_EQ(followed.art, c.art);
        EXPECT_EQ(describe(followed.shownCharacters()), describe(c.saved));
        // And once the book holds it, nothing is left to save.
        followed.follow(saved);
        EXPECT_FALSE(followed.typed());
        EXPECT_EQ(describe(followed.onto(saved).characters), describe(saved.characters));
    }
}

// A character the author changed that the book no longer has: saving it
// would bring it back under an id given up elsewhere. Nothing is saved and
// the refusal names it; the sheet keeps showing it with the author's words.
TEST(CharactersEdit, AChangedCharacterTheBookLostIsRefused) {
    struct Case {
        const char *name;
        Book now;
    };
    // Same names and look but another id: a character is matched by id alone, so this one is no
    // longer wangari to the sheet.
    CharacterSpec renamed = wangari;
    renamed.id = "wangari_maathai";
    const Case cases[] = {
        {"deleted elsewhere", bookWith({mother})},
        {"renamed elsewhere", bookWith({renamed, mother})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CharactersEdit edit = CharactersEdit::of(bookWith({wangari, mother}));
        shown(edit, "wangari").look = "A girl in a GREEN dress.";
        // Saving must throw; returning at all counts as a failure, whatever it returned.
        try {
            edit.onto(c.now);
            ADD_FAILURE() << "saved";
        } catch (const CommandError &refusal) {
            // The whole message is compared, curly quotes included.
            EXPECT_EQ(refusal.message(),
                      "The character “wangari” was deleted or renamed elsewhere while you changed "
                      "it here, so nothing was saved. To save the rest, remove it here.");
        }
        // Following the book that lacks the character must keep it in the sheet with the author's
        // look, and it still counts as typed.
        edit.follow(c.now);
        EXPECT_EQ(shown(edit, "wangari").look, "A girl in a GREEN dress.");
        EXPECT_TRUE(edit.typed());

        // Taken away in the sheet, the rest saves.
        edit.remove(at(edit, "wangari"));
        EXPECT_EQ(describe(edit.onto(c.now).characters), describe(c.now.characters));
    }
}

// Only words typed count as something to lose: a character taken away or
// added and left blank does not.
TEST(CharactersEdit, TypedWordsAreWhatTheAuthorWroteAndTheBookLacks) {
    struct Case {
        const char *name;
        std::function<void(CharactersEdit &)> author;
        bool typed;
    };
    // typed() compares the sheet with the book, not with what was done: the look set back to its
    // old text gives false, and an emptied name gives true.
    const Case cases[] = {
        {"nothing", [](CharactersEdit &) {}, false},
        {"the art style", [](CharactersEdit &edit) { edit.art = "Pencil."; }, true},
        {"a name", [](CharactersEdit &edit) { shown(edit, "wangari").names["fr"] = "W"; }, true},
        {"a name emptied", [](CharactersEdit &edit) { shown(edit, "wangari").names["en"] = ""; },
         true},
        {"a look", [](CharactersEdit &edit) { shown(edit, "wangari").look += "!"; }, true},
        {"a look typed and taken back",
         [](CharactersEdit &edit) { shown(edit, "wangari").look = wangari.look; }, false},
        {"a character taken away", [](CharactersEdit &edit) { edit.remove(0); }, false},
        {"a blank character added", [](CharactersEdit &edit) { edit.add(); }, false},
        {"a character added with a name",
         [](CharactersEdit &edit) {
             edit.add();
             edit.characters.back().shown.names["en"] = "Mother";
         },
         true},
        {"a character added with a look",
         [](CharactersEdit &edit) {
             edit.add();
             edit.characters.back().shown.look = "Tall.";
         },
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CharactersEdit edit = CharactersEdit::of(bookWith({wangari}));
        c.author(edit);
        EXPECT_EQ(edit.typed(), c.typed);
    }
}

// A hand-edited book may give two characters one id: taking one away in the
// sheet takes away that one.
TEST(CharactersEdit, OfTwoCharactersWithOneIdTheOneTakenAwayGoes) {
    // Both are "fox" with no names and differ only in look, which describe shows, so the result
    // tells which one went.
    CharacterSpec red = character("fox", {}, "Red.");
    CharacterSpec grey = character("fox", {}, "Grey.");
    // Removing by place must take away exactly the one at that place, whereas a lookup by id could
    // not tell the two apart.
    for (std::size_t gone : {0u, 1u}) {
        CharactersEdit edit = CharactersEdit::of(bookWith({red, grey}));
        edit.remove(gone);
        std::vector<CharacterSpec> kept = {gone == 0 ? grey : red};
        // The index is streamed into the failure message to tell the two rounds apart.
        EXPECT_EQ(describe(edit.onto(bookWith({red, grey})).characters), describe(kept)) << gone;
    }
}

} // namespace
} // namespace plumet
