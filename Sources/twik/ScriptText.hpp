#pragma once

#include <string>

namespace twik {

// The text of a script or reply file named on the command line: all of
// standard input for exactly "-", else the file (tilde expanded, relative to
// the current directory). Text that cannot be read, or is not well-formed
// UTF-8, fails the run with "error: " and the reason before anything runs.
std::string readScript(const std::string &typed);

// The same for a file only: "-" is a file name like any other.
std::string readTextFile(const std::string &typed);

} // namespace twik
