#include "Model/SpreadSide.hpp"

namespace plumet {

std::string_view toString(SpreadSide value) { return value == SpreadSide::left ? "left" : "right"; }

template <> std::optional<SpreadSide> fromString<SpreadSide>(std::string_view text) {
    if (text == "left")
        return SpreadSide::left;
    if (text == "right")
        return SpreadSide::right;
    return std::nullopt;
}

} // namespace plumet
