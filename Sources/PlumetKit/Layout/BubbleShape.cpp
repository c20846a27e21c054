#include "Layout/BubbleShape.hpp"

namespace plumet {

std::string_view toString(BubbleShape::Style value) {
    switch (value) {
    case BubbleShape::Style::cloud:
        return "cloud";
    case BubbleShape::Style::plate:
        return "plate";
    }
    return "cloud";
}

template <>
std::optional<BubbleShape::Style> fromString<BubbleShape::Style>(std::string_view text) {
    for (BubbleShape::Style value : allBubbleStyles) {
        if (toString(value) == text)
            return value;
    }
    return std::nullopt;
}

} // namespace plumet
