#pragma once

#include <string>
#include <vector>

namespace twik {

// One run of the tool over the process's arguments less the program's path:
// dispatches the command word and turns every failure into a message on
// standard error. Returns the exit status.
int runTool(std::vector<std::string> words);

} // namespace twik
