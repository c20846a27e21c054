#include "Platform/FolderInventory.hpp"

#include "Platform/FolderWalk.hpp"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace plumet {

FolderInventory FolderInventory::of(const std::filesystem::path &folder,
                                    const std::set<std::string, std::less<>> &keptWhole) {
    FolderInventory inventory;
    inventory.folder_ = folder;
    std::error_code error;
    // A folder that is missing holds nothing of anyone's; any other folder
    // that cannot be read is kept whole.
    if (!std::filesystem::exists(folder, error) && !error)
        return inventory;
    FolderWalk::Visitor visitor;
    visitor.entry = [&](const FolderWalk::Entry &entry) {
        bool folderEntry = entry.kind == FolderWalk::Kind::folder;
        bool goesIn = folderEntry && keptWhole.count(entry.path) == 0;
        inventory.entries_.insert_or_assign(std::string(entry.path), !folderEntry ? Kind::other
                                                                     : goesIn     ? Kind::folder
                                                                              : Kind::keptWhole);
        return goesIn;
    };
    // A folder that cannot be listed, or lies too deep, is kept whole.
    visitor.unlisted = [&](const std::string &path, FolderWalk::Unlisted) {
        inventory.entries_.insert_or_assign(path, Kind::keptWhole);
    };
    FolderWalk::walk(folder, visitor);
    return inventory;
}

void FolderInventory::removeAdded() const {
    if (entries_.count("") != 0)
        return;
    // The folder an entry added lies in: everything in it is added too.
    std::string added;
    auto inAdded = [&](std::string_view path) {
        return !added.empty() && path.size() > added.size() && path.starts_with(added) &&
               path[added.size()] == '/';
    };
    FolderWalk::Visitor visitor;
    visitor.entry = [&](const FolderWalk::Entry &entry) {
        bool folder = entry.kind == FolderWalk::Kind::folder;
        if (!inAdded(entry.path)) {
            auto found = entries_.find(entry.path);
            if (found != entries_.end()) {
                // A folder that was there is looked into again; anything else
                // that was there, whatever it holds now, stays as it is.
                return found->second == Kind::folder && folder;
            }
            if (folder) {
                added = std::string(entry.path);
                return true;
            }
        } else if (folder) {
            return true;
        }
        // A link stands for itself, and is removed as itself.
        ::unlinkat(entry.folder, std::string(entry.name).c_str(), 0);
        return false;
    };
    visitor.left = [&](const FolderWalk::Entry &entry) {
        if (!inAdded(entry.path) && entry.path != added)
            return;
        ::unlinkat(entry.folder, std::string(entry.name).c_str(), AT_REMOVEDIR);
        if (entry.path == added)
            added.clear();
    };
    visitor.unlisted = [](const std::string &, FolderWalk::Unlisted) {};
    FolderWalk::walk(folder_, visitor);
}

} // namespace plumet
