#include "Platform/FolderInventory.hpp"

#include <cerrno>
#include <memory>
#include <optional>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plumet {

namespace {

struct DirectoryCloser {
    void operator()(DIR *directory) const { ::closedir(directory); }
};
using Directory = std::unique_ptr<DIR, DirectoryCloser>;

// Folders nested deeper than this are neither listed nor emptied: a walk
// must end however the folders were made.
constexpr int deepestFolder = 64;

struct Entry {
    std::string name;
    bool folder = false; // a symbolic link to a folder is not one
};

// The folder `name` inside the open folder `parent`, opened without
// following a symbolic link; -1 when it cannot be opened (a link is no
// folder here).
int openFolderAt(int parent, const std::string &name) {
    return ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// A listing of the open folder `fd`, whose descriptor it takes; null when it
// cannot be made.
Directory listingOf(int fd) {
    if (fd < 0)
        return nullptr;
    Directory directory(::fdopendir(fd));
    if (!directory)
        ::close(fd);
    return directory;
}

// Every entry of an open folder but "." and "..", listed whole before anything
// in it is changed; absent when the folder cannot be read.
std::optional<std::vector<Entry>> entriesOf(DIR *directory) {
    const int folder = ::dirfd(directory);
    std::vector<Entry> entries;
    while (true) {
        errno = 0;
        const struct dirent *entry = ::readdir(directory);
        if (!entry)
            break;
        std::string name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        struct stat info {};
        // An entry gone since it was listed is not there any more.
        if (::fstatat(folder, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        entries.push_back(Entry{std::move(name), S_ISDIR(info.st_mode)});
    }
    if (errno != 0)
        return std::nullopt;
    return entries;
}

void removeEntry(int parent, const Entry &entry, int depth);

// Removes everything inside the open folder.
void removeEverythingIn(DIR *directory, int depth) {
    if (depth >= deepestFolder)
        return;
    auto entries = entriesOf(directory);
    if (!entries)
        return;
    for (const Entry &entry : *entries)
        removeEntry(::dirfd(directory), entry, depth);
}

// Removes one entry of the open folder `parent`, a folder with everything in
// it. A link stands for itself: an entry that became a link since it was
// listed as a folder cannot be opened as one, and is left.
void removeEntry(int parent, const Entry &entry, int depth) {
    if (!entry.folder) {
        ::unlinkat(parent, entry.name.c_str(), 0);
        return;
    }
    if (Directory inner = listingOf(openFolderAt(parent, entry.name)))
        removeEverythingIn(inner.get(), depth + 1);
    ::unlinkat(parent, entry.name.c_str(), AT_REMOVEDIR);
}

} // namespace

FolderInventory FolderInventory::of(const std::filesystem::path &folder,
                                    const std::set<std::string, std::less<>> &keptWhole) {
    FolderInventory inventory;
    inventory.folder_ = folder;
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that is missing holds nothing of anyone's; any other folder
    // that cannot be read is kept whole.
    if (fd < 0 && errno == ENOENT)
        return inventory;
    if (fd < 0 || !inventory.listIn(fd, "", 0, keptWhole))
        inventory.entries_.insert_or_assign("", Kind::keptWhole);
    return inventory;
}

// Takes the descriptor of the open folder at `prefix` (-1: none) and adds
// every entry below it; false when it cannot be read.
bool FolderInventory::listIn(int fd, const std::string &prefix, int depth,
                             const std::set<std::string, std::less<>> &keptWhole) {
    Directory directory = listingOf(fd);
    if (!directory)
        return false;
    auto entries = entriesOf(directory.get());
    if (!entries)
        return false;
    for (const Entry &entry : *entries) {
        std::string path = prefix + entry.name;
        if (!entry.folder) {
            entries_.insert_or_assign(path, Kind::other);
            continue;
        }
        bool listed = false;
        if (keptWhole.count(path) == 0 && depth + 1 < deepestFolder) {
            listed = listIn(openFolderAt(::dirfd(directory.get()), entry.name), path + '/',
                            depth + 1, keptWhole);
        }
        entries_.insert_or_assign(path, listed ? Kind::folder : Kind::keptWhole);
    }
    return true;
}

void FolderInventory::removeAdded() const {
    if (entries_.count("") != 0)
        return;
    int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    removeAddedIn(fd, "", 0);
}

// Takes the descriptor of the open folder at `prefix` (-1: none).
void FolderInventory::removeAddedIn(int fd, const std::string &prefix, int depth) const {
    Directory directory = listingOf(fd);
    if (!directory)
        return;
    auto entries = entriesOf(directory.get());
    if (!entries)
        return;
    const int folder = ::dirfd(directory.get());
    for (const Entry &entry : *entries) {
        std::string path = prefix + entry.name;
        auto found = entries_.find(path);
        if (found == entries_.end()) {
            removeEntry(folder, entry, depth);
            continue;
        }
        // A folder that was there is looked into again; anything else that
        // was there, whatever it holds now, stays as it is.
        if (found->second != Kind::folder || !entry.folder || depth + 1 >= deepestFolder)
            continue;
        removeAddedIn(openFolderAt(folder, entry.name), path + '/', depth + 1);
    }
}

} // namespace plumet
