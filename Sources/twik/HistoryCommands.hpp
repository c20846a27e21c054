#pragma once

#include "CommandTable.hpp"

#include <vector>

namespace twik {

// The history group of commands, in the order the tool tries them.
std::vector<Command> historyCommands();

} // namespace twik
