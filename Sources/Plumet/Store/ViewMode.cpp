#include "Store/ViewMode.hpp"

namespace plumet {

std::string_view toString(ViewMode value) {
    switch (value) {
    case ViewMode::spreads:
        return "spreads";
    case ViewMode::pages:
        return "pages";
    }
    return "spreads";
}

template <> std::optional<ViewMode> fromString<ViewMode>(std::string_view text) {
    for (ViewMode value : allViewModes) {
        if (toString(value) == text)
            return value;
    }
    return std::nullopt;
}

} // namespace plumet
