#pragma once

#include <string>

// The sign-in launcher: hands one shell command line (an AI tool's own
// sign-in) to the desktop's terminal, which runs it in a new window and
// leaves the author to the tool's dialogue. The command goes through a small
// script in a private folder of its own, which the script removes as soon as
// the terminal has started it; a terminal that could not start has its
// script removed at once (and the author was told what to install), and a
// script still there when the application quits goes then. A script that
// cannot be written leaves no trace, and the author may simply try again.
// GUI thread.
namespace plumet::Terminal {

void run(const std::string &commandLine);

// Removes the scripts of this run that are still there: when the
// application quits.
void removeScripts();

} // namespace plumet::Terminal
