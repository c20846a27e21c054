#include "Model/Align.hpp"

namespace plumet {

std::string_view toString(Align value) { return value == Align::left ? "left" : "center"; }

template <> std::optional<Align> fromString<Align>(std::string_view text) {
    for (Align value : allAligns) {
        if (toString(value) == text)
            return value;
    }
    return std::nullopt;
}

} // namespace plumet
