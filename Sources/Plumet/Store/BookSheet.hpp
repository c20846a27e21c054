#pragma once

#include "Model/EnumText.hpp"

#include <array>
#include <optional>
#include <string_view>

namespace plumet {

// The sheets a book window presents; the store's `sheet` names the open one.
enum class BookSheet { characters, picture, editions, exportBook, settings, compare };

// The lower-case word: the case's name ("export" for `exportBook`, a C++ keyword).
std::string_view toString(BookSheet value);
// Exactly one of those words (case-sensitive); any other text gives none.
template <> std::optional<BookSheet> fromString<BookSheet>(std::string_view text);

} // namespace plumet
