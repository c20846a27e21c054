#include "Platform/FolderWalk.hpp"

#include <cerrno>
#include <memory>
#include <optional>
#include <string_view>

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

// Walks the open folder `fd` (whose descriptor it takes), whose path is
// `path`; the path of each entry is made in `path` in turn, one string for
// the whole walk, and `path` is left as it was.
void walkIn(int fd, std::string &path, int depth, const FolderWalk::Visitor &visitor) {
    Directory directory(fd < 0 ? nullptr : ::fdopendir(fd));
    if (!directory) {
        if (fd >= 0)
            ::close(fd);
        visitor.unlisted(path, FolderWalk::Unlisted::unreadable);
        return;
    }
    const int folder = ::dirfd(directory.get());
    const std::size_t own = path.size();
    while (true) {
        errno = 0;
        const struct dirent *entry = ::readdir(directory.get());
        if (!entry) {
            path.resize(own);
            if (errno != 0)
                visitor.unlisted(path, FolderWalk::Unlisted::unreadable);
            return;
        }
        std::string_view name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        std::optional<Kind> kind = kindOf(folder, *entry);
        if (!kind)
            continue;
        path.resize(own);
        if (own > 0)
            path += '/';
        path += name;
        if (!visitor.entry(path, *kind) || *kind != Kind::folder)
            continue;
        if (depth + 1 >= FolderWalk::deepestFolder) {
            visitor.unlisted(path, FolderWalk::Unlisted::tooDeep);
            continue;
        }
        // Opened from its parent, never followed: a folder replaced by a
        // link since it was listed is not gone into.
        int inner =
            ::openat(folder, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        walkIn(inner, path, depth + 1, visitor);
    }
}

} // namespace

void FolderWalk::walk(const std::filesystem::path &folder, const Visitor &visitor) {
    std::string path;
    walkIn(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), path, 0, visitor);
}

} // namespace plumet
