#pragma once

#include "Model/EnumText.hpp"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace plumet {

// One finding of a check: how serious it is, which rule found it, where, the
// sentence shown to the author and, where one exists, the remedy. The remedy
// is one line of the command language, or a line starting "ai shorten " or
// "ai picture " that the application turns into a request to the AI.
struct Issue {
    // Ordered by their raw values: info < warning < error.
    enum class Level { info = 0, warning = 1, error = 2 };

    Level level = Level::info;
    std::string code;                 // the rule's code, for example "overflow"
    std::optional<std::string> page;  // absent: the whole book or a whole edition
    std::optional<std::string> block; // the text block on that page
    std::optional<std::string> lang;  // the edition the finding concerns
    std::string message;
    std::optional<std::string> fix;

    // Tells the rows of an issue list apart: code, page, block and edition
    // joined by "|", then the message's hash. The hash is this process's, so an
    // id is stable within one run only and is never stored.
    std::string id() const;

    // Combines all seven fields; an absent field hashes apart from every text,
    // the empty one included. Canonically equivalent texts hash alike.
    std::size_t hash() const;

    // The level from its raw value 0, 1 or 2; absent for any other.
    static std::optional<Level> levelFromRaw(int rawValue);

    // All seven fields equal, texts under canonical equivalence.
    bool operator==(const Issue &other) const;
};

inline constexpr std::array<Issue::Level, 3> allIssueLevels{
    Issue::Level::info, Issue::Level::warning, Issue::Level::error};

// "info", "warning" or "error".
std::string_view toString(Issue::Level level);
template <> std::optional<Issue::Level> fromString<Issue::Level>(std::string_view text);

} // namespace plumet

template <> struct std::hash<plumet::Issue> {
    std::size_t operator()(const plumet::Issue &issue) const noexcept { return issue.hash(); }
};
