#pragma once

#include "Model/EnumText.hpp"

#include <optional>
#include <string_view>

namespace plumet {

// Where a script came from, which decides what files its commands may bring
// into the book. The author may name any picture file on the computer; a
// script from an AI reply only files inside the book folder, so that words in
// a book or a request cannot steer a private file (a key, a document) into the
// book, its history and the next prompt.
enum class CommandOrigin { author, ai };

// "author" and "ai".
std::string_view toString(CommandOrigin value);
template <> std::optional<CommandOrigin> fromString<CommandOrigin>(std::string_view text);

} // namespace plumet
