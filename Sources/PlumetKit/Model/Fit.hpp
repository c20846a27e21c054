#pragma once

#include "Model/EnumText.hpp"

#include <array>
#include <optional>
#include <string_view>

namespace plumet {

// How the layout engine places a block's text in its zone. `automatic` is
// written "auto" (a C++ keyword): the engine follows the picture's own light
// area where it can, else draws a cloud or plate; `bubble` always draws one;
// `box` sets the text in the zone itself.
enum class Fit { automatic, bubble, box };

inline constexpr std::array<Fit, 3> allFits{Fit::automatic, Fit::bubble, Fit::box};

std::string_view toString(Fit value);
template <> std::optional<Fit> fromString<Fit>(std::string_view text);

} // namespace plumet
