/*
 * Maps each command origin to its script word and back through one table, so both directions use
 * the same words.
 */
#include "Commands/CommandOrigin.hpp"

namespace plumet {

static constexpr auto words =
    enumWords<CommandOrigin>({{CommandOrigin::author, "author"}, {CommandOrigin::ai, "ai"}});

std::string_view toString(CommandOrigin value) { return words.word(value); }

template <> std::optional<CommandOrigin> fromString<CommandOrigin>(std::string_view text) {
    return words.value(text);
}

} // namespace plumet
