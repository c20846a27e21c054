#pragma once

#include "Base/FolderIdentity.hpp"

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace plumet::testing {

// Folder identities read as a file system of that kind gives them
// (FolderIdentity::Sight), while in scope.
class SeenFolders {
  public:
    explicit SeenFolders(FolderIdentity::Sight sight) { FolderIdentity::setSight(sight); }
    ~SeenFolders() { FolderIdentity::setSight(FolderIdentity::Sight::whole); }
    SeenFolders(const SeenFolders &) = delete;
    SeenFolders &operator=(const SeenFolders &) = delete;
};

inline const char *sightName(FolderIdentity::Sight sight) {
    switch (sight) {
    case FolderIdentity::Sight::whole:
        return "identity whole";
    case FolderIdentity::Sight::withoutBirth:
        return "no birth time";
    case FolderIdentity::Sight::none:
        return "cannot be stamped";
    }
    return "";
}

// The folder's number on its file system; 0 when it cannot be looked at.
inline unsigned long long inodeOf(const std::filesystem::path &folder) {
    struct stat status {};
    return ::stat(folder.c_str(), &status) == 0 ? status.st_ino : 0;
}

// Removes the folder with all it holds and makes an empty folder at its
// path with the number the removed one had, as the file system often gives
// it to the next folder made: the folders it gives other numbers to are
// kept aside meanwhile, so that it hands out its next free one, until it
// gives that one. False when it never does.
inline bool remakeWithItsNumber(const std::filesystem::path &folder) {
    namespace fs = std::filesystem;
    const unsigned long long number = inodeOf(folder);
    fs::remove_all(folder);
    std::vector<fs::path> aside;
    bool made = false;
    for (int tried = 0; tried < 256 && !made; ++tried) {
        fs::create_directory(folder);
        made = inodeOf(folder) == number;
        if (!made) {
            aside.push_back(folder.parent_path() / (".aside-" + std::to_string(tried)));
            fs::rename(folder, aside.back());
        }
    }
    for (const fs::path &spare : aside)
        fs::remove(spare);
    return made;
}

} // namespace plumet::testing
