#pragma once

#include "Model/EnumText.hpp"

#include <optional>
#include <string_view>

namespace plumet {

// Which half of a two-page picture a page shows.
enum class SpreadSide { left, right };

std::string_view toString(SpreadSide value);
template <> std::optional<SpreadSide> fromString<SpreadSide>(std::string_view text);

} // namespace plumet
