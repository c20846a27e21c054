#pragma once

#include <optional>
#include <string>
#include <utility>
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

    // A command made from values rather than read from a script: the verb,
    // the arguments and the body each taken as it stands (whatever
    // characters they hold), the source the verb and the arguments, each
    // after one blank.
    static ParsedCommand make(std::string verb, std::vector<std::string> args,
                              std::optional<std::string> body = std::nullopt) {
        ParsedCommand made{
            .verb = std::move(verb), .args = std::move(args), .body = std::move(body)};
        made.source = made.verb;
        for (const std::string &arg : made.args)
            made.source += " " + arg;
        return made;
    }

    bool operator==(const ParsedCommand &) const = default;
};

} // namespace plumet
