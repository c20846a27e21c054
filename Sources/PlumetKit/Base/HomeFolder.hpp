#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Home folders, the user's folders under them, and the "~" of paths the
// author types. Declared here so that the library and the programs find them
// alike; implemented over the system's user database in
// Platform/HomeFolder.cpp.
namespace plumet::HomeFolder {

// The user's home folder: $HOME when it is set and not empty, else the home
// folder of the user database's entry for this user, else "/".
std::filesystem::path current();

// The user's folders of the XDG rule: the settings folder ($XDG_CONFIG_HOME,
// else ~/.config) and the state folder, for what programs remember between
// runs that is no document of the user's ($XDG_STATE_HOME, else
// ~/.local/state). A setting that is not an absolute path is invalid and is
// ignored.
std::filesystem::path configFolder();
std::filesystem::path stateFolder();

// The home folder of the user named in the user database; an empty name is
// the current user (as `current` finds it). Absent when there is no such
// user.
std::optional<std::filesystem::path> of(std::string_view user);

// A path as typed with its leading "~" or "~user" (alone or before "/") made
// that home folder, as a shell does; an unknown user's tilde, and any other
// path, stays as it is.
std::string expandTilde(std::string_view typed);

} // namespace plumet::HomeFolder
