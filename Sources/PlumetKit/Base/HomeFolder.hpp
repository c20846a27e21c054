#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Home folders and the "~" of paths the author types. Declared here so that
// the library and the programs expand paths alike; implemented over the
// system's user database in Platform/HomeFolder.cpp.
namespace plumet::HomeFolder {

// The user's home folder: $HOME when it is set and not empty, else the home
// folder of the user database's entry for this user, else "/".
std::filesystem::path current();

// The home folder of the user named in the user database; an empty name is
// the current user (as `current` finds it). Absent when there is no such
// user.
std::optional<std::filesystem::path> of(std::string_view user);

// A path as typed with its leading "~" or "~user" (alone or before "/") made
// that home folder, as a shell does; an unknown user's tilde, and any other
// path, stays as it is.
std::string expandTilde(std::string_view typed);

} // namespace plumet::HomeFolder
