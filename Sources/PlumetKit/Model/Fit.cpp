#include "Model/Fit.hpp"

namespace plumet {

std::string_view toString(Fit value) {
    switch (value) {
    case Fit::automatic:
        return "auto";
    case Fit::bubble:
        return "bubble";
    case Fit::box:
        return "box";
    }
    return "auto";
}

template <> std::optional<Fit> fromString<Fit>(std::string_view text) {
    for (Fit value : allFits) {
        if (toString(value) == text)
            return value;
    }
    return std::nullopt;
}

} // namespace plumet
