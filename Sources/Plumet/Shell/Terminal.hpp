#pragma once

#include <string>

// The sign-in launcher: hands one shell command line (an AI tool's own
// sign-in) to the desktop's terminal, which runs it in a new window and
// leaves the author to the tool's dialogue. Nothing is reported: a script
// that cannot be written or a terminal that does not start leaves no trace,
// and the author may simply try again. GUI thread.
namespace plumet::Terminal {

void run(const std::string &commandLine);

} // namespace plumet::Terminal
