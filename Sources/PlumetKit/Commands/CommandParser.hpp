#pragma once

#include "Commands/ParsedCommand.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace plumet::CommandParser {

// Splits a script into its commands, in script order. Blank lines, lines
// starting with "#" and the "```" fence lines of an AI reply carry no command
// (outside a body only). Throws CommandError when a "<<<" body is never closed;
// no command is returned then. Reads no book and no file.
std::vector<ParsedCommand> parse(std::string_view script);

// Splits one command line into words. Double quotes, apostrophes and «…» group
// words without separating them; an empty quotation yields no word; there is
// no escape character. Never fails.
std::vector<std::string> tokenize(std::string_view line);

} // namespace plumet::CommandParser
