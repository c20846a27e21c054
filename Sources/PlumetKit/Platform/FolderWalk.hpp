#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace plumet {

// Every entry below a folder with its kind, told from the folder's listing
// where the file system gives it there: a folder of thousands of files costs
// one listing, not a look at each file.
namespace FolderWalk {

enum class Kind { file, folder, link, fifo, device, socket };

// Why a folder was not listed.
enum class Unlisted {
    unreadable, // no permission, replaced meanwhile, an error of the file system
    tooDeep,    // nested deeper than `deepestFolder`
};

struct Visitor {
    // Called for each entry below the folder: its path from the folder ("/"
    // between names) and its kind, a symbolic link as itself. Returns
    // whether to go into it; only a folder is gone into.
    std::function<bool(const std::string &path, Kind kind)> entry;
    // Called for a folder the walk was to go into and did not list, and
    // why; the walk goes on with the rest. "" for the folder walked itself.
    std::function<void(const std::string &path, Unlisted why)> unlisted;
};

// Folders nested deeper than this are not listed: a walk must end however
// the folders were made.
constexpr int deepestFolder = 64;

// Walks the folder (a symbolic link is never followed below it), each folder
// listed from its parent's open descriptor, never by its path again. What
// the visitor throws ends the walk.
void walk(const std::filesystem::path &folder, const Visitor &visitor);

} // namespace FolderWalk

} // namespace plumet
