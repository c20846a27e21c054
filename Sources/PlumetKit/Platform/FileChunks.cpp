#include "Platform/FileChunks.hpp"

#include "Platform/FileSystem.hpp"

#include <algorithm>
#include <cerrno>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace plumet {

// Large enough that a read costs little beside the bytes, small enough that
// a reader never holds much.
static constexpr std::size_t chunkSize = std::size_t(1) << 20;

FileChunks::FileChunks(std::filesystem::path path, std::uint64_t limit) : path_(std::move(path)) {
    struct stat info {};
    errno = 0;
    fd_ = FileSystem::openRegularFile(path_, info, false);
    if (fd_ < 0) {
        // A link is refused by the open itself.
        if (info.st_mode != 0 || errno == ELOOP)
            fail(Fault::notRegularFile);
        else if (errno == ENOENT || errno == ENOTDIR)
            fail(Fault::missing, errno);
        else
            fail(Fault::unreadable, errno);
        return;
    }
    stamp_ = FileSystem::stampOf(info);
    if (static_cast<std::uint64_t>(info.st_size) > limit) {
        fail(Fault::tooLarge);
        return;
    }
    remaining_ = static_cast<std::uint64_t>(info.st_size);
}

FileChunks::~FileChunks() {
    if (fd_ >= 0)
        ::close(fd_);
}

void FileChunks::fail(Fault fault, int error) {
    fault_ = fault;
    error_ = error;
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

// Once the last byte is in: nothing follows it, the open file has the times
// and size it was opened with, and the path still names it.
void FileChunks::lookAgain() {
    looked_ = true;
    char more = 0;
    ssize_t got = 0;
    do {
        got = ::read(fd_, &more, 1);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        fail(Fault::unreadable, errno);
        return;
    }
    struct stat now {};
    struct stat named {};
    if (got > 0 || ::fstat(fd_, &now) != 0 || FileSystem::stampOf(now) != stamp_ ||
        ::lstat(path_.c_str(), &named) != 0 || named.st_dev != now.st_dev ||
        named.st_ino != now.st_ino)
        fail(Fault::changed);
}

std::string_view FileChunks::next() {
    if (fault_ != Fault::none || looked_)
        return {};
    if (remaining_ == 0) {
        lookAgain();
        return {};
    }
    if (buffer_.empty())
        buffer_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, chunkSize)));
    std::size_t room =
        static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, buffer_.size()));
    ssize_t got = 0;
    do {
        got = ::read(fd_, buffer_.data(), room);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        fail(Fault::unreadable, errno);
        return {};
    }
    if (got == 0) {
        fail(Fault::changed); // it ended short
        return {};
    }
    remaining_ -= static_cast<std::uint64_t>(got);
    return {buffer_.data(), static_cast<std::size_t>(got)};
}

} // namespace plumet
