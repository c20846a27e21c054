#pragma once

#include "Base/ReceivedLimits.hpp"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace plumet {

// The one walk through a folder and everything below it. Every entry comes
// with its kind, told from the folder's listing where the file system gives
// it there (a folder of thousands of files costs one listing, not a look at
// each file), and with the open folder that holds it, so that whoever looks
// at an entry or removes it does so from that folder, never by its path
// again. A symbolic link below the folder is never followed, and nothing but
// a folder is ever opened.
namespace FolderWalk {

enum class Kind { file, folder, link, fifo, device, socket };

// Why a folder was not listed.
enum class Unlisted {
    unreadable, // no permission, replaced meanwhile, an error of the file system
    gone,       // removed since it was listed
    tooDeep,    // nested deeper than `deepestFolder`
};

struct Entry {
    std::string_view path; // from the folder walked, "/" between names
    std::string_view name; // its last name
    Kind kind;
    int folder; // the open folder that holds it, for the visitor's *at calls
};

struct Visitor {
    // Called for each entry below the folder. Returns whether to go into
    // it; only a folder is gone into. A folder's entries are listed whole
    // before the first is visited, so a visitor may remove them.
    std::function<bool(const Entry &entry)> entry;
    // Called, when set, once the walk has been through a folder it went
    // into (whether or not it could list it).
    std::function<void(const Entry &entry)> left;
    // Called for a folder the walk was to go into and did not list, and
    // why; the walk goes on with the rest. "" for the folder walked itself.
    std::function<void(const std::string &path, Unlisted why)> unlisted;
};

// Folders nested deeper than this are not listed: a walk must end however
// the folders were made.
constexpr int deepestFolder = ReceivedLimits::deepestFolder;

// Walks the folder (a symbolic link to it is followed, none below it), each
// folder opened from its parent's open descriptor. What the visitor throws
// ends the walk.
void walk(const std::filesystem::path &folder, const Visitor &visitor);

// A test's own step, run with a folder's path (from the folder walked) just
// before a walk opens it: there the test removes or replaces the folder as
// another program might between the listing and the look. Tests set it,
// nothing else does; an empty function removes it.
void setBeforeOpeningHook(std::function<void(const std::string &path)> hook);

} // namespace FolderWalk

} // namespace plumet
