#pragma once

#include "Model/EnumText.hpp"

#include <array>
#include <optional>
#include <string_view>

namespace plumet {

// The horizontal alignment of text lines.
enum class Align { center, left };

inline constexpr std::array<Align, 2> allAligns{Align::center, Align::left};

std::string_view toString(Align value);
template <> std::optional<Align> fromString<Align>(std::string_view text);

} // namespace plumet
