#pragma once

#include "Session/BookSession.hpp"

#include <string>
#include <string_view>

namespace twik {

// What a command does with the book's files.
enum class BookUse {
    // It works on the versions or tells of what it finds (check, history).
    asFound,
    // It changes the book at once (run, undo, redo): its own step refuses
    // what it cannot read, and a change stopped half way that cannot be
    // finished is told by that refusal rather than also as a warning.
    changeAtOnce,
    reading, // it works on the whole book as it stands (an export, a listing)
    change,  // it changes the book after other work (an AI's answer, a reply)
};

// Opens the book folder typed as `typed` (tilde expanded, relative to the
// current directory). A folder that cannot be opened fails with the path as
// typed, ": " and the reason. For a command that reads or changes the book
// as a whole, a book file the folder holds but this user cannot read fails
// too, naming it and why, before the command works on a book without it.
plumet::BookSession openBook(std::string_view typed, BookUse use);

// The value of "--lang", else the book's main language.
std::string langOrMain(const std::optional<std::string> &lang, const plumet::Book &book);

// The page that `typed` names (a number, "#" and a number, or a page id in
// any case); fails with "No page " and the argument as typed.
const plumet::Page &pageNamed(const plumet::Book &book, const std::string &typed);

} // namespace twik
