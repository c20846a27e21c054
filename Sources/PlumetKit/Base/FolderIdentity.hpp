#pragma once

#include <filesystem>
#include <optional>

namespace plumet {

// Which folder a path names, as its file system knows it: a move or a new
// name within the file system keeps it, a copy (however made: copied whole,
// unpacked from an archive, moved to another file system) never has it. A
// number the file system gives a folder is given again to one made after it
// is removed: the time the folder was made tells the two apart, where the
// file system keeps one.
struct FolderIdentity {
    unsigned long long device = 0;
    unsigned long long inode = 0;
    std::optional<long long> born; // nanoseconds since 1970

    bool operator==(const FolderIdentity &) const = default;

    // Whether `other` names this folder, as far as the two tell: not when
    // their device or number differ, and by their birth times where both
    // have one. None where either has none: a folder made where this one
    // was removed may have been given its number, and only something else
    // (the book it holds) can tell them apart.
    std::optional<bool> sameFolderAs(const FolderIdentity &other) const;

    // The identity of the folder at `folder`, a link followed to its end;
    // none when there is no folder there or it cannot be looked at.
    // Implemented over the system's file calls in Platform/FolderIdentity.cpp.
    static std::optional<FolderIdentity> of(const std::filesystem::path &folder);

    // How the identities read in this process are seen: as the file system
    // gives them, as on one that keeps no birth times, or as on one that
    // cannot be looked at.
    enum class Sight { whole, withoutBirth, none };
    // Makes every identity read in this process from now on be seen so;
    // `whole` is the default. For tests of what such file systems allow.
    static void setSight(Sight sight);
};

} // namespace plumet
