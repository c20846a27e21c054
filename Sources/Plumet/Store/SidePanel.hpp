#pragma once

#include "Model/EnumText.hpp"

#include <array>
#include <optional>
#include <string_view>

namespace plumet {

// The panels of a book window's right-hand column, in the order they are
// offered. A newly imported book's window may open on one of them.
enum class SidePanel { page, assistant, check, history };

inline constexpr std::array<SidePanel, 4> allSidePanels{SidePanel::page, SidePanel::assistant,
                                                        SidePanel::check, SidePanel::history};

// The lower-case word: the case's name.
std::string_view toString(SidePanel value);
// Exactly one of those words (case-sensitive); any other text gives none.
template <> std::optional<SidePanel> fromString<SidePanel>(std::string_view text);

} // namespace plumet
