#include "Commands/CommandOrigin.hpp"

namespace plumet {

std::string_view toString(CommandOrigin value) {
    switch (value) {
    case CommandOrigin::author:
        return "author";
    case CommandOrigin::ai:
        return "ai";
    }
    return "ai";
}

template <> std::optional<CommandOrigin> fromString<CommandOrigin>(std::string_view text) {
    if (text == "author")
        return CommandOrigin::author;
    if (text == "ai")
        return CommandOrigin::ai;
    return std::nullopt;
}

} // namespace plumet
