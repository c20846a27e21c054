/*
 * Converts SpreadSide to and from the words "left" and "right" through one word table, so both
 * directions agree.
 */
#include "Model/SpreadSide.hpp"

namespace plumet {

static constexpr auto words =
    enumWords<SpreadSide>({{SpreadSide::left, "left"}, {SpreadSide::right, "right"}});

std::string_view toString(SpreadSide value) { return words.word(value); }

template <> std::optional<SpreadSide> fromString<SpreadSide>(std::string_view text) {
    return words.value(text);
}

} // namespace plumet
