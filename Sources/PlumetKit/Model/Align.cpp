/*
 * Reads and writes Align as "center" or "left" from one table, which the static_assert holds to
 * allAligns, cases and order.
 */
#include "Model/Align.hpp"

namespace plumet {

static constexpr auto words = enumWords<Align>({{Align::center, "center"}, {Align::left, "left"}});
static_assert(words.values() == allAligns);

std::string_view toString(Align value) { return words.word(value); }

template <> std::optional<Align> fromString<Align>(std::string_view text) {
    return words.value(text);
}

} // namespace plumet
