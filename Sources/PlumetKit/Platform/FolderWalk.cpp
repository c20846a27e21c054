#include "Platform/FolderWalk.hpp"

#include <cerrno>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plumet {

namespace {

using FolderWalk::Kind;

struct DirectoryCloser {
    void operator()(DIR *directory) const { ::closedir(directory); }
};
using Directory = std::unique_ptr<DIR, DirectoryCloser>;

std::optional<Kind> kindOfMode(mode_t mode) {
    if (S_ISREG(mode))
        return Kind::file;
    if (S_ISDIR(mode))
        return Kind::folder;
    if (S_ISLNK(mode))
        return Kind::link;
    if (S_ISFIFO(mode))
        return Kind::fifo;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return Kind::device;
    if (S_ISSOCK(mode))
        return Kind::socket;
    return std::nullopt;
}

// The kind the listing gives; only a file system that gives none there
// costs a look at the entry. Absent for an entry gone since it was listed.
std::optional<Kind> kindOf(int folder, const struct dirent &entry) {
    switch (entry.d_type) {
    case DT_REG:
        return Kind::file;
    case DT_DIR:
        return Kind::folder;
    case DT_LNK:
        return Kind::link;
    case DT_FIFO:
        return Kind::fifo;
    case DT_CHR:
    case DT_BLK:
        return Kind::device;
    case DT_SOCK:
        return Kind::socket;
    default:
        break;
    }
    struct stat info {};
    if (::fstatat(folder, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return kindOfMode(info.st_mode);
}

struct Listed {
    std::string name;
    Kind kind;
};

// Every entry of the open folder but "." and ".."; absent when it cannot be
// read to its end.
std::optional<std::vector<Listed>> listingOf(DIR *directory) {
    const int folder = ::dirfd(directory);
    std::vector<Listed> entries;
    while (true) {
        errno = 0;
        const struct dirent *entry = ::readdir(directory);
        if (!entry)
            return errno == 0 ? std::optional(std::move(entries)) : std::nullopt;
        std::string_view name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        if (std::optional<Kind> kind = kindOf(folder, *entry))
            entries.push_back(Listed{std::string(name), *kind});
    }
}

std::function<void(const std::string &path)> &beforeOpening() {
    static std::function<void(const std::string &path)> hook;
    return hook;
}

// Walks the open folder `fd` (whose descriptor it takes), whose path is
// `path`; the path of each entry is made in `path` in turn, one string for
// the whole walk, and `path` is left as it was. `openError` is why the folder
// could not be opened when `fd` is -1.
void walkIn(int fd, int openError, std::string &path, int depth,
            const FolderWalk::Visitor &visitor) {
    Directory directory(fd < 0 ? nullptr : ::fdopendir(fd));
    if (!directory) {
        if (fd >= 0)
            ::close(fd);
        // A folder removed since its parent was listed (git's own upkeep
        // removes emptied object folders at any moment) is not there.
        visitor.unlisted(path, fd < 0 && openError == ENOENT ? FolderWalk::Unlisted::gone
                                                             : FolderWalk::Unlisted::unreadable);
        return;
    }
    std::optional<std::vector<Listed>> entries = listingOf(directory.get());
    if (!entries) {
        visitor.unlisted(path, FolderWalk::Unlisted::unreadable);
        return;
    }
    const int folder = ::dirfd(directory.get());
    const std::size_t own = path.size();
    for (const Listed &listed : *entries) {
        path.resize(own);
        if (own > 0)
            path += '/';
        path += listed.name;
        FolderWalk::Entry entry{path,
                                std::string_view(path).substr(path.size() - listed.name.size()),
                                listed.kind, folder};
        if (!visitor.entry(entry) || listed.kind != Kind::folder)
            continue;
        if (depth + 1 >= FolderWalk::deepestFolder) {
            visitor.unlisted(path, FolderWalk::Unlisted::tooDeep);
        } else {
            if (beforeOpening())
                beforeOpening()(path);
            // Opened from its parent, never followed: a folder replaced by a
            // link since it was listed is not gone into.
            int inner = ::openat(folder, listed.name.c_str(),
                                 O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            walkIn(inner, errno, path, depth + 1, visitor);
        }
        // The inner walk leaves `path` as the folder's own, though perhaps
        // no longer where it was.
        if (visitor.left)
            visitor.left(FolderWalk::Entry{
                path, std::string_view(path).substr(path.size() - listed.name.size()), listed.kind,
                folder});
    }
    path.resize(own);
}

} // namespace

void FolderWalk::walk(const std::filesystem::path &folder, const Visitor &visitor) {
    std::string path;
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    walkIn(fd, errno, path, 0, visitor);
}

void FolderWalk::setBeforeOpeningHook(std::function<void(const std::string &path)> hook) {
    beforeOpening() = std::move(hook);
}

} // namespace plumet
