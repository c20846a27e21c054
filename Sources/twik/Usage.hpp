#pragma once

#include <string>
#include <string_view>

namespace twik {

// The usage text, shown for no command, an unknown command and too few
// arguments: a first line, an empty line, then one line per command or
// group of commands. It ends without a newline of its own.
const std::string &usage();

// The usage of one command, for its `--help`: its line of the usage text
// without the indent (the line of its group, for the history commands), or
// for `layout`, which the usage text does not list, a line of its own.
std::string_view commandUsage(std::string_view word);

} // namespace twik
