#pragma once

#include "Arguments.hpp"

#include <string_view>
#include <vector>

namespace twik {

// One command of the tool: its word and its handler. A handler reads its
// options first, then checks and reads its positional arguments (every
// handler calls `requirePositionals`, which answers "--help" and refuses
// options the handler did not read); it returns the exit status (0, or 2
// for a check that found errors) and fails through `fail`.
struct Command {
    std::string_view word;
    int (*run)(Arguments &args);
};

// Every command the tool knows. Words are compared exactly, letter case
// included, so the order only says where each group's words stand.
std::vector<Command> commandTable();

// The shared step of handlers once their options are read: the usage of
// the command when it is asked for, a failure naming an option the command
// does not have, and the usage text as a failure when fewer than `needed`
// positional arguments remain.
void requirePositionals(const Arguments &args, std::size_t needed);

} // namespace twik
