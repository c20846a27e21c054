// Looks at entries from the open folder that holds them, and reads that
// never go further than a limit.
#include "Platform/FileSystem.hpp"

#include "Platform/FileDescriptor.hpp"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plumet {

static FileSystem::EntryLook lookOf(const struct stat &info) {
    return FileSystem::EntryLook{FileSystem::stampOf(info), S_ISREG(info.st_mode),
                                 S_ISDIR(info.st_mode), (info.st_mode & S_IXUSR) != 0};
}

std::optional<FileSystem::EntryLook> FileSystem::lookAt(int folder, const std::string &name) {
    struct stat info {};
    if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return lookOf(info);
}

std::optional<FileSystem::EntryLook> FileSystem::look(const std::filesystem::path &path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return std::nullopt;
    return lookOf(info);
}

FileSystem::Sighting FileSystem::sight(const std::filesystem::path &path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0)
        return Sighting{lookOf(info), 0};
    if (errno == ENOENT || errno == ENOTDIR)
        return Sighting{};
    return Sighting{std::nullopt, errno};
}

std::string FileSystem::Sighting::why() const { return std::generic_category().message(error); }

int FileSystem::openingError(const std::filesystem::path &path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? 0 : errno;
    // A device, a FIFO or a socket in a received book is never opened: what
    // it is says why it gives nothing.
    if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode))
        return 0;
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() >= 0 || errno == ENOENT || errno == ENOTDIR)
        return 0;
    return errno;
}

int FileSystem::openFolderAt(int parent, const std::string &name) {
    return ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

int FileSystem::openFolder(const std::filesystem::path &path) {
    return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

} // namespace plumet
