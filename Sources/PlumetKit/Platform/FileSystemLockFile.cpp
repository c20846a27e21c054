// git's kind of lock: a file of the target's name and ".lock", made
// exclusively and renamed over the target.
#include "Platform/FileSystem.hpp"

#include "Platform/CrashPoint.hpp"
#include "Platform/FileDescriptor.hpp"

#include <cerrno>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plumet {

namespace fs = std::filesystem;

[[noreturn]] static void fail(int code, const fs::path &path) {
    throw std::system_error(code, std::generic_category(), path.string());
}

std::optional<FileSystem::LockFile> FileSystem::LockFile::take(const fs::path &target) {
    fs::path lock = target;
    lock += ".lock";
    // As git makes it: readable by whoever may read the target, the umask
    // taking away what it does.
    int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0 && errno == EEXIST)
        return std::nullopt;
    if (fd < 0)
        fail(errno, lock);
    LockFile taken(target, std::move(lock), fd);
    // A new file, which no other process has open: the advisory lock is
    // had at once.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        fail(errno, taken.lock_);
    return taken;
}

std::optional<FileSystem::LockFile>
FileSystem::LockFile::takeLeftBehind(const fs::path &target,
                                     const std::function<bool(const FileStamp &)> &left) {
    fs::path lock = target;
    lock += ".lock";
    // Never waiting on a FIFO put at its name, never following a link.
    FileDescriptor fd(
        ::open(lock.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info {};
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 || !left(stampOf(info)))
        return std::nullopt;
    // Still the file at that name, now that it is held.
    struct stat named {};
    if (::lstat(lock.c_str(), &named) != 0 || named.st_dev != info.st_dev ||
        named.st_ino != info.st_ino)
        return std::nullopt;
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    return LockFile(target, std::move(lock), fd.release());
}

FileSystem::LockFile::LockFile(fs::path target, fs::path lock, int fd)
    : target_(std::move(target)), lock_(std::move(lock)), fd_(fd) {}

FileSystem::LockFile::LockFile(LockFile &&other) noexcept
    : target_(std::move(other.target_)), lock_(std::exchange(other.lock_, {})),
      fd_(std::exchange(other.fd_, -1)) {}

// The file's name goes before the descriptor, and with it the advisory lock:
// another process that found the file unheld while it still had its name
// could take it for one a killed process left.
FileSystem::LockFile::~LockFile() {
    if (!lock_.empty())
        ::unlink(lock_.c_str());
    if (fd_ >= 0)
        ::close(fd_);
}

FileStamp FileSystem::LockFile::stamp() const {
    struct stat info {};
    if (fd_ < 0 || ::fstat(fd_, &info) != 0)
        fail(fd_ < 0 ? EBADF : errno, lock_);
    return stampOf(info);
}

bool FileSystem::LockFile::nameAlso(const fs::path &second) const {
    if (fd_ < 0 || ::link(lock_.c_str(), second.c_str()) != 0)
        return false;
    // Still the file this lock made: its own name may have been taken
    // meanwhile by another's.
    struct stat opened {};
    struct stat named {};
    if (::fstat(fd_, &opened) == 0 && ::lstat(second.c_str(), &named) == 0 &&
        opened.st_dev == named.st_dev && opened.st_ino == named.st_ino)
        return true;
    ::unlink(second.c_str());
    return false;
}

void FileSystem::LockFile::write(std::string_view data) {
    if (fd_ < 0)
        fail(EBADF, lock_);
    if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0)
        fail(errno, lock_);
    while (!data.empty()) {
        ssize_t written = ::write(fd_, data.data(), data.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            fail(errno, lock_);
        data.remove_prefix(static_cast<std::size_t>(written));
    }
}

void FileSystem::LockFile::commit() {
    if (fd_ < 0)
        fail(EBADF, lock_);
    // A write that failed late shows only when a descriptor is closed: the
    // file is checked through one of two before it is put in place, and the
    // other keeps the advisory lock until it is (as the destructor does).
    FileDescriptor held(::fcntl(fd_, F_DUPFD_CLOEXEC, 0));
    if (held.get() < 0)
        fail(errno, lock_);
    if (FileDescriptor(std::exchange(fd_, -1)).close() != 0) {
        fd_ = held.release();
        fail(errno, lock_);
    }
    CrashPoint::reached();
    if (::rename(lock_.c_str(), target_.c_str()) != 0) {
        fd_ = held.release();
        fail(errno, target_);
    }
    lock_.clear();
}

} // namespace plumet
