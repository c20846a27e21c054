#include "Session/ImportCleanup.hpp"

#include "History/Snapshot/SnapshotHistory.hpp"
#include "Platform/FileSystem.hpp"
#include "Platform/FolderInventory.hpp"

#include <system_error>

namespace plumet {

namespace fs = std::filesystem;

namespace {

constexpr const char *cacheName = ".cache";

// The two histories' folders: a history the import started is its own,
// every file of it.
bool isHistoryFolder(const std::string &name) {
    return name == ".git" || name == SnapshotHistory::folderName;
}

// Whether an entry is a folder of its own (a link to one is not).
bool isFolder(const fs::path &path) {
    std::error_code error;
    return fs::is_directory(fs::symlink_status(path, error));
}

} // namespace

struct ImportCleanup::AddedTo {
    std::string name;
    FolderInventory before;
};

ImportCleanup::ImportCleanup(const fs::path &folder) : folder_(folder) {
    for (const char *name : {"images", "pages", cacheName, ".git", SnapshotHistory::folderName}) {
        std::error_code error;
        if (fs::exists(fs::symlink_status(folder / name, error)))
            continue;
        missing_.emplace_back(name);
        if (isHistoryFolder(name))
            addedTo_.push_back({name, FolderInventory::of(folder / name)});
    }
    // A ".cache" that is a link is never listed or emptied: what it leads
    // to is not the import's.
    const fs::path cache = folder / cacheName;
    std::error_code error;
    if (isFolder(cache) || !fs::exists(fs::symlink_status(cache, error)))
        addedTo_.push_back({cacheName, FolderInventory::of(cache)});
}

ImportCleanup::~ImportCleanup() = default;

void ImportCleanup::takeAway() const noexcept {
    try {
        for (const std::string &picture : pictures) {
            std::error_code ignored;
            fs::remove(folder_ / picture, ignored);
        }
        for (const BookIO::FileChange &change : saved) {
            // Only what the save made, and only while it holds what the save
            // wrote there.
            if (change.before || !change.text)
                continue;
            const fs::path file = folder_ / change.path;
            if (FileSystem::readRegularFile(file) == change.text) {
                std::error_code ignored;
                fs::remove(file, ignored);
            }
        }
        for (const AddedTo &added : addedTo_) {
            if (isFolder(folder_ / added.name))
                added.before.removeAdded();
        }
        // A folder that is not empty now holds what someone else put there.
        for (const std::string &name : missing_) {
            const fs::path path = folder_ / name;
            std::error_code ignored;
            if (isFolder(path))
                fs::remove(path, ignored);
        }
    } catch (...) {
        // The clean-up is on the way out of a failure that is being
        // reported: whatever it cannot do stays.
    }
}

} // namespace plumet
