#pragma once

#include "CommandTable.hpp"

#include <vector>

namespace twik {

// The book group of commands, in the order the tool tries them.
std::vector<Command> bookCommands();

} // namespace twik
