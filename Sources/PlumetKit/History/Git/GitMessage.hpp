#pragma once

#include <string>
#include <string_view>

namespace plumet {

// A version's message as git records and lists it.
namespace GitMessage {

// The message as "git commit -m" records it: the blanks that end each line
// gone, blank lines at either end gone and those between others made one,
// every line ended by a line feed; nothing after a NUL, which no program's
// argument can hold.
std::string cleaned(std::string_view message);

// A cleaned message's subject as git's log lists it ("%s"): its first
// paragraph, the lines joined by blanks.
std::string subject(std::string_view cleaned);

} // namespace GitMessage

} // namespace plumet
