#pragma once

#include "Model/EnumText.hpp"

#include <array>
#include <optional>
#include <string_view>

namespace plumet {

// Whether a book window's page strip and canvas show spreads (page 1 alone,
// then 2 and 3, 4 and 5, ...) or single pages. Kept per book folder.
enum class ViewMode { spreads, pages };

inline constexpr std::array<ViewMode, 2> allViewModes{ViewMode::spreads, ViewMode::pages};

// The lower-case word: the case's name.
std::string_view toString(ViewMode value);
// Exactly one of those words (case-sensitive); any other text gives none.
template <> std::optional<ViewMode> fromString<ViewMode>(std::string_view text);

} // namespace plumet
