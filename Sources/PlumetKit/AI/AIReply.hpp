#pragma once

#include <set>
#include <string>
#include <string_view>

namespace plumet {

// An AI answer split into what the author reads and the command-language
// lines to apply.
struct AIReply {
    // The prose: the lines that are not commands, joined with line breaks and
    // trimmed of white space and line breaks at both ends.
    std::string text;
    // The command lines, joined with line breaks, exactly as they stood.
    std::string commands;

    bool operator==(const AIReply &) const = default;

    // Splits a reply. Every fenced block ("```" with any tag or none) holds
    // commands and the rest is prose; a reply without a fenced block has its
    // command lines picked out by their first word (a known verb, in any
    // case), with their multi-line text bodies. Total: never fails.
    static AIReply parse(std::string_view reply);

    // The verbs of the command language, in lower case.
    static const std::set<std::string, std::less<>> &knownVerbs();
};

} // namespace plumet
