#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace plumet {

// What a folder holds at one moment, so that what an operation then adds to
// it can be taken away again without touching anything that was there: every
// entry below the folder, folders included, by its path from the folder, a
// symbolic link as itself.
class FolderInventory {
  public:
    // Lists what `folder` holds now (a symbolic link to a folder is followed
    // at the top only; a missing folder holds nothing). Nothing is ever
    // removed below a folder that was there and is named in `keptWhole` (by
    // its path from `folder`), that cannot be read, or that lies too deep to
    // be walked.
    static FolderInventory of(const std::filesystem::path &folder,
                              const std::set<std::string, std::less<>> &keptWhole = {});

    // Removes every entry below the folder that the inventory does not hold,
    // with everything below it, never following a symbolic link (a link is
    // removed as itself). An entry the inventory holds stays, also when it was
    // rewritten since; a folder it holds is looked into again. What cannot be
    // removed stays where it is.
    void removeAdded() const;

  private:
    enum class Kind { folder, keptWhole, other };

    std::filesystem::path folder_;
    // By path from `folder_`, "/" between names; "" for the folder itself
    // when it was kept whole.
    std::map<std::string, Kind, std::less<>> entries_;
};

} // namespace plumet
