#pragma once

#include "Analysis/ColorMath.hpp"
#include "Base/Geometry.hpp"
#include "Model/EnumText.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace plumet {

// The soft shape painted behind a block's text: a cloud, or a plate behind
// text set in its own zone. The renderer draws its outline and blur from it.
struct BubbleShape {
    enum class Style { cloud, plate };

    Rect core;          // the area the shape must cover: the text and its padding
    RGBColor color;     // fill colour, sRGB
    double feather = 6; // softness of the edge, points
    Style style = Style::cloud;
    std::uint64_t seed = 0; // hash of the block id: the same block keeps its cloud's outline

    bool operator==(const BubbleShape &) const = default;
};

inline constexpr std::array<BubbleShape::Style, 2> allBubbleStyles{BubbleShape::Style::cloud,
                                                                   BubbleShape::Style::plate};

std::string_view toString(BubbleShape::Style value);
template <> std::optional<BubbleShape::Style> fromString<BubbleShape::Style>(std::string_view text);

} // namespace plumet
