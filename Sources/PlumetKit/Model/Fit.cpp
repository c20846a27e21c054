/*
 * Reads and writes Fit as "auto", "bubble" or "box" from one table, which the static_assert holds
 * to allFits, cases and order.
 */
#include "Model/Fit.hpp"

namespace plumet {

static constexpr auto words =
    enumWords<Fit>({{Fit::automatic, "auto"}, {Fit::bubble, "bubble"}, {Fit::box, "box"}});
static_assert(words.values() == allFits);

std::string_view toString(Fit value) { return words.word(value); }

template <> std::optional<Fit> fromString<Fit>(std::string_view text) { return words.value(text); }

} // namespace plumet
