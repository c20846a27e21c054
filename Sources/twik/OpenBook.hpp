#pragma once

#include "Session/BookSession.hpp"

#include <string>
#include <string_view>

namespace twik {

// Opens the book folder typed as `typed` (tilde expanded, relative to the
// current directory). A folder that cannot be opened fails with the path as
// typed, ": " and the reason.
plumet::BookSession openBook(std::string_view typed);
// The same for a command that changes the book at once (run, undo, redo):
// a change stopped half way that cannot be finished is told by the change
// itself, which refuses, rather than also as a warning.
plumet::BookSession openBookToChange(std::string_view typed);

// The value of "--lang", else the book's main language.
std::string langOrMain(const std::optional<std::string> &lang, const plumet::Book &book);

// The page that `typed` names (a number, "#" and a number, or a page id in
// any case); fails with "No page " and the argument as typed.
const plumet::Page &pageNamed(const plumet::Book &book, const std::string &typed);

} // namespace twik
