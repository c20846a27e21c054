#pragma once

#include <filesystem>
#include <string_view>

namespace twik {

// A path as the author typed it made into an absolute path: a leading "~" or
// "~user" becomes that home folder, and a relative path is taken from the
// current directory.
std::filesystem::path fileAddress(std::string_view typed);

} // namespace twik
