#pragma once

#include <optional>
#include <string>
#include <vector>

namespace plumet {

// One command of the command language as the parser read it. The runner only
// reads these fields; whoever holds a record may change them.
struct ParsedCommand {
    // The first word of the command line, lower-cased.
    std::string verb;
    // The remaining words, in order and in their own case.
    std::vector<std::string> args;
    // The text between "<<<" and ">>>"; absent when the line has no "<<<".
    std::optional<std::string> body;
    // The 1-based script line on which the command ends: its own line, or the
    // line whose ">>>" closes its body.
    int line = 0;
    // The command line as written, trimmed, without "<<<" and what follows it.
    std::string source;

    bool operator==(const ParsedCommand &) const = default;
};

} // namespace plumet
