/*
 * Maps each view mode to its word and back through one table; the static check keeps the table
 * matching allViewModes.
 */
#include "Store/ViewMode.hpp"

namespace plumet {

static constexpr auto words =
    enumWords<ViewMode>({{ViewMode::spreads, "spreads"}, {ViewMode::pages, "pages"}});
static_assert(words.values() == allViewModes);

std::string_view toString(ViewMode value) { return words.word(value); }

template <> std::optional<ViewMode> fromString<ViewMode>(std::string_view text) {
    return words.value(text);
}

} // namespace plumet
