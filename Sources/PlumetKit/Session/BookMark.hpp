#pragma once

#include "History/BookHistory.hpp"
#include "History/Version.hpp"

#include <filesystem>
#include <optional>
#include <string>

namespace plumet {

// What tells one book from every other, whichever folder holds it: the kind
// of its history and the version that history began with
// (`BookHistory::firstVersion`). A move or a new name of the folder keeps
// it; a book made anew never shares it.
struct BookMark {
    std::string kind;
    Version first;

    bool operator==(const BookMark &) const = default;

    // The mark of the book this history keeps; none when it has no first
    // version, or it cannot be read.
    static std::optional<BookMark> of(const BookHistory &history);
    // The mark of the book in a folder, found without writing anything
    // there: none when the folder holds no book, or no history (none is made
    // for it), or one that would not be opened. A history that cannot be
    // read throws CommandError saying so: it may well be this book's.
    static std::optional<BookMark> in(const std::filesystem::path &folder);
};

} // namespace plumet
