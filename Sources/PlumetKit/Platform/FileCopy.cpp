#include "Platform/FileCopy.hpp"

#include "Platform/CrashPoint.hpp"
#include "Platform/FileDescriptor.hpp"
#include "Platform/FileSystem.hpp"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plumet::FileCopy {

namespace {

[[noreturn]] void fail(const char *what, const std::filesystem::path &from,
                       const std::filesystem::path &to, int error) {
    throw std::filesystem::filesystem_error(what, from, to,
                                            std::error_code(error, std::generic_category()));
}

bool writeAll(int fd, const char *data, ssize_t size) {
    while (size > 0) {
        ssize_t written = ::write(fd, data, static_cast<size_t>(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

// Copies the bytes; on failure the errno of the failing call.
int copyBytes(int in, int out) {
    char buffer[1 << 16];
    for (;;) {
        ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (got == 0)
            return 0;
        if (!writeAll(out, buffer, got))
            return errno;
    }
}

// Copies the bytes into a new file of `folder`, flushes them, and gives the
// copy the name `to` unless something has it; absent when the file system
// cannot name a file without replacing what has the name.
std::optional<Outcome> copyIntoPlace(int in, const std::filesystem::path &from,
                                     const std::filesystem::path &to,
                                     const std::filesystem::path &folder) {
    // Not named after the copy, whose name may take all the room a name has;
    // locked until it has its place, so that no clean-up takes it for what
    // a killed copy left.
    std::filesystem::path temporary;
    auto created = [&] {
        try {
            return FileSystem::createTemporaryFile(folder, temporary, to);
        } catch (const std::system_error &error) {
            fail("cannot create", from, to, error.code().value());
        }
    };
    FileDescriptor out(created());
    int error = copyBytes(in, out.get());
    if (error == 0 && ::fchmod(out.get(), FileSystem::usualMode(0666)) != 0)
        error = errno;
    if (error == 0 && ::fsync(out.get()) != 0)
        error = errno;
    FileDescriptor lock(::fcntl(out.get(), F_DUPFD_CLOEXEC, 0));
    if (out.close() != 0 && error == 0)
        error = errno;
    if (error == 0) {
        CrashPoint::reached();
        if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
            return Outcome::copied;
        error = errno;
    }
    ::unlink(temporary.c_str());
    if (error == EEXIST)
        return Outcome::targetTaken;
    if (error == EINVAL || error == ENOSYS || error == EXDEV || error == ENOTSUP)
        return std::nullopt;
    fail("cannot copy", from, to, error);
}

} // namespace

bool isRegularFile(const std::filesystem::path &path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

Outcome copyNew(const std::filesystem::path &from, const std::filesystem::path &to,
                const std::optional<std::filesystem::path> &temporaryFolder) {
    struct stat info {};
    FileDescriptor in(FileSystem::openRegularFile(from, info));
    if (in.get() < 0) {
        if (info.st_mode != 0 || errno == ENOENT || errno == ENOTDIR)
            return Outcome::notRegular;
        fail("cannot open", from, to, errno);
    }
    if (temporaryFolder) {
        if (auto placed = copyIntoPlace(in.get(), from, to,
                                        FileSystem::temporaryFolderFor(to, temporaryFolder)))
            return *placed;
        if (::lseek(in.get(), 0, SEEK_SET) != 0)
            fail("cannot copy", from, to, errno);
    }

    FileDescriptor out(
        ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (out.get() < 0) {
        if (errno == EEXIST)
            return Outcome::targetTaken;
        fail("cannot create", from, to, errno);
    }
    CrashPoint::reached();
    int error = copyBytes(in.get(), out.get());
    if (out.close() != 0 && error == 0)
        error = errno;
    if (error != 0) {
        ::unlink(to.c_str());
        fail("cannot copy", from, to, error);
    }
    return Outcome::copied;
}

} // namespace plumet::FileCopy
