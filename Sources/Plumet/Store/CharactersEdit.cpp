#include "Store/CharactersEdit.hpp"

#include "Model/CommandError.hpp"

#include <map>
#include <set>

namespace plumet {

namespace {

using Codes = std::set<std::string, Unicode::CanonicalLess>;

std::optional<std::string> nameIn(const TextMap &names, const std::string &code) {
    const std::string *name = names.get(code);
    return name ? std::optional(*name) : std::nullopt;
}

void setName(TextMap &names, const std::string &code, const std::optional<std::string> &name) {
    if (name)
        names.insert_or_assign(code, *name);
    else
        names.erase(code);
}

// One field three ways: the sheet's value, the book's where the author has
// not changed it, and the book's now. A field the author has not changed
// takes the book's; one the author changed keeps the author's, and counts as
// unchanged again once the book holds the same.
template <class Value> void followField(Value &shown, Value &start, const Value &now) {
    if (sameText(shown, start)) {
        shown = now;
        start = now;
    } else if (sameText(shown, now)) {
        start = now;
    }
}

// Each name is a field of its own: a name the author typed in one edition
// leaves the others to follow the book.
void followCharacter(CharacterSpec &shown, CharacterSpec &start, const CharacterSpec &now) {
    Codes codes;
    for (const TextMap *names :
         std::initializer_list<const TextMap *>{&shown.names, &start.names, &now.names}) {
        for (const auto &[code, name] : *names)
            codes.insert(code);
    }
    for (const std::string &code : codes) {
        std::optional<std::string> name = nameIn(shown.names, code);
        std::optional<std::string> before = nameIn(start.names, code);
        followField(name, before, nameIn(now.names, code));
        setName(shown.names, code, name);
        setName(start.names, code, before);
    }
    followField(shown.look, start.look, now.look);
    shown.id = now.id;
    start.id = now.id;
}

// The first candidate not taken yet with the character's id, or only one
// equal to it: a hand-edited book may give two characters one id, and the
// one that is the same is that one.
template <class Candidates, class Of>
std::optional<std::size_t> match(const Candidates &candidates, const std::vector<bool> &taken,
                                 const CharacterSpec &character, Of of, bool equal) {
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const CharacterSpec *candidate = of(candidates[i]);
        if (taken[i] || !candidate || !sameText(candidate->id, character.id))
            continue;
        if (!equal || *candidate == character)
            return i;
    }
    return std::nullopt;
}

bool holdsWords(const CharacterSpec &character) {
    if (!character.look.empty())
        return true;
    for (const auto &[code, name] : character.names) {
        if (!name.empty())
            return true;
    }
    return false;
}

std::string newID(const Codes &taken, std::size_t count) {
    std::size_t number = count + 1;
    while (taken.contains("character" + std::to_string(number)))
        ++number;
    return "character" + std::to_string(number);
}

} // namespace

CharactersEdit CharactersEdit::of(const Book &book) {
    CharactersEdit edit{.art = book.artStyle, .startArt = book.artStyle};
    for (const CharacterSpec &character : book.characters)
        edit.characters.push_back(Character{character, character});
    return edit;
}

std::vector<CharacterSpec> CharactersEdit::shownCharacters() const {
    std::vector<CharacterSpec> shown;
    for (const Character &character : characters)
        shown.push_back(character.shown);
    return shown;
}

void CharactersEdit::add() {
    Codes taken;
    for (const Character &character : characters)
        taken.insert(character.shown.id);
    // After a removal the count can name a character still in the list.
    characters.push_back(Character{CharacterSpec{.id = newID(taken, characters.size())}, {}});
}

void CharactersEdit::remove(std::size_t index) {
    if (index >= characters.size())
        return;
    if (const std::optional<CharacterSpec> &start = characters[index].start)
        removed.push_back(*start);
    characters.erase(characters.begin() + static_cast<std::ptrdiff_t>(index));
}

bool CharactersEdit::typed() const {
    if (!sameText(art, startArt))
        return true;
    for (const Character &character : characters) {
        if (character.start ? !(character.shown == *character.start) : holdsWords(character.shown))
            return true;
    }
    return false;
}

void CharactersEdit::follow(const Book &book) {
    followField(art, startArt, book.artStyle);

    std::vector<bool> matched(characters.size(), false);
    std::vector<bool> removedMatched(removed.size(), false);
    // The book's characters in its order, each with the sheet's character
    // it is (by its place in `characters`), if any.
    std::vector<std::pair<Character, std::optional<std::size_t>>> followed;
    std::vector<CharacterSpec> stillRemoved;
    auto startOf = [](const Character &character) {
        return character.start ? &*character.start : nullptr;
    };
    auto addedOf = [](const Character &character) {
        return character.start ? nullptr : &character.shown;
    };
    auto itself = [](const CharacterSpec &character) { return &character; };
    for (const CharacterSpec &now : book.characters) {
        std::optional<std::size_t> kept;
        std::optional<std::size_t> gone;
        for (bool equal : {true, false}) {
            if (!kept && !gone)
                kept = match(characters, matched, now, startOf, equal);
            if (!kept && !gone)
                gone = match(removed, removedMatched, now, itself, equal);
        }
        if (kept) {
            matched[*kept] = true;
            Character &character = characters[*kept];
            followCharacter(character.shown, *character.start, now);
            followed.emplace_back(character, kept);
            continue;
        }
        if (gone) {
            removedMatched[*gone] = true;
            stillRemoved.push_back(now);
            continue;
        }
        // A character the author added is the book's once the book holds it
        // as the author wrote it (the sheet's own save); another with its id
        // is someone else's, and the author's gets a new id below.
        if (std::optional<std::size_t> ours = match(characters, matched, now, addedOf, true)) {
            matched[*ours] = true;
            followed.emplace_back(Character{now, now}, ours);
            continue;
        }
        followed.emplace_back(Character{now, now}, std::nullopt);
    }

    Codes taken;
    for (const auto &[character, from] : followed)
        taken.insert(character.shown.id);
    for (const CharacterSpec &character : stillRemoved)
        taken.insert(character.id);
    // What the author changed of a character the book lost stays in the
    // sheet at its place, after the character before it; what the author
    // added goes after the book's characters. `keepLost` takes the sheet's
    // characters from `from` up to the next one the book has.
    std::vector<Character> following;
    std::map<std::size_t, Character> added; // by place in the sheet
    auto keepLost = [&](std::size_t from) {
        for (std::size_t i = from; i < characters.size() && !matched[i]; ++i) {
            Character &character = characters[i];
            if (!character.start) {
                if (taken.contains(character.shown.id))
                    character.shown.id = newID(taken, followed.size() + added.size());
                taken.insert(character.shown.id);
                added.emplace(i, std::move(character));
            } else if (!(character.shown == *character.start)) {
                following.push_back(std::move(character));
            }
            // Untouched and gone from the book: it goes from the sheet too.
            matched[i] = true;
        }
    };
    keepLost(0);
    for (auto &[character, from] : followed) {
        following.push_back(std::move(character));
        if (from)
            keepLost(*from + 1);
    }
    for (auto &[place, character] : added)
        following.push_back(std::move(character));
    characters = std::move(following);
    removed = std::move(stillRemoved);
}

Book CharactersEdit::onto(Book book) const {
    CharactersEdit edit = *this;
    edit.follow(book);
    // What the author changed of a character the book no longer has would
    // bring it back, under an id the book may have given up on purpose.
    for (const Character &character : edit.characters) {
        if (!character.start)
            continue;
        bool inBook = false;
        for (const CharacterSpec &now : book.characters)
            inBook = inBook || sameText(now.id, character.start->id);
        if (!inBook)
            throw CommandError("The character “" + character.start->id +
                               "” was deleted or renamed elsewhere while you changed it here, so "
                               "nothing was saved. To save the rest, remove it here.");
    }
    book.artStyle = edit.art;
    book.characters = edit.shownCharacters();
    return book;
}

} // namespace plumet
