#include "Store/SidePanel.hpp"

namespace plumet {

std::string_view toString(SidePanel value) {
    switch (value) {
    case SidePanel::page:
        return "page";
    case SidePanel::assistant:
        return "assistant";
    case SidePanel::check:
        return "check";
    case SidePanel::history:
        return "history";
    }
    return "page";
}

template <> std::optional<SidePanel> fromString<SidePanel>(std::string_view text) {
    for (SidePanel value : allSidePanels) {
        if (toString(value) == text)
            return value;
    }
    return std::nullopt;
}

} // namespace plumet
