#include "Platform/FileSystem.hpp"

#include "Platform/FileDescriptor.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

namespace plumet {

[[noreturn]] static void fail(int code, const std::filesystem::path &path) {
    throw std::system_error(code, std::generic_category(), path.string());
}

// The umask is read from /proc so that no other thread sees it changed for a
// moment.
unsigned FileSystem::usualMode(unsigned full) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) != 0)
            continue;
        unsigned mask = static_cast<unsigned>(std::stoul(line.substr(6), nullptr, 8));
        return full & ~mask;
    }
    return full & ~0022u;
}

namespace {

class RefusalCategory : public std::error_category {
  public:
    const char *name() const noexcept override { return "replacement"; }
    std::string message(int value) const override {
        switch (static_cast<FileSystem::Refusal>(value)) {
        case FileSystem::Refusal::notRegularFile:
            return "it is not a regular file";
        case FileSystem::Refusal::notFolder:
            return "it is not a folder";
        case FileSystem::Refusal::changedSince:
            return "another program changed it since it was read";
        }
        return "it cannot be replaced";
    }
};

} // namespace

std::error_code FileSystem::errorCode(Refusal refusal) {
    static const RefusalCategory category;
    return {static_cast<int>(refusal), category};
}

static std::atomic<long long> stampResolution{1};

static long long nanosecondsOf(const timespec &time) {
    return static_cast<long long>(time.tv_sec) * 1000000000LL + time.tv_nsec;
}

long long FileSystem::stampClock() {
    // The kernel dates a change by its coarse clock (or, on some file
    // systems, by a finer one that is never behind it); the precise clock
    // may already be a tick ahead of a date written after it is read.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return nanosecondsOf(now);
}

void FileSystem::setStampResolution(long long nanoseconds) {
    stampResolution.store(nanoseconds > 0 ? nanoseconds : 1);
}

FileSystem::FileStamp FileSystem::stampOf(const struct stat &info) {
    long long resolution = stampResolution.load(std::memory_order_relaxed);
    auto nanoseconds = [resolution](const timespec &time) {
        long long exact = nanosecondsOf(time);
        long long below = exact % resolution;
        return exact - (below < 0 ? below + resolution : below);
    };
    return FileSystem::FileStamp{static_cast<unsigned long long>(info.st_dev),
                                 static_cast<unsigned long long>(info.st_ino),
                                 static_cast<long long>(info.st_size),
                                 nanoseconds(info.st_mtim),
                                 nanoseconds(info.st_ctim),
                                 static_cast<unsigned>(info.st_uid),
                                 static_cast<unsigned>(info.st_gid)};
}

bool FileSystem::isExecutableFile(const std::filesystem::path &path) {
    if (!path.is_absolute())
        return false;
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

std::vector<std::filesystem::path> FileSystem::searchPathFolders() {
    std::vector<std::filesystem::path> folders;
    const char *path = std::getenv("PATH");
    if (!path)
        return folders;
    std::string_view entries(path);
    while (true) {
        std::size_t colon = entries.find(':');
        std::string_view entry = entries.substr(0, colon);
        if (!entry.empty())
            folders.emplace_back(entry);
        if (colon == std::string_view::npos)
            break;
        entries.remove_prefix(colon + 1);
    }
    return folders;
}

double FileSystem::modificationTime(const std::filesystem::path &path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return 0;
    return double(status.st_mtim.tv_sec) + double(status.st_mtim.tv_nsec) / 1e9;
}

void FileSystem::createPrivateFolder(const std::filesystem::path &path) {
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path());
    if (::mkdir(path.c_str(), 0700) != 0)
        fail(errno, path);
}

std::optional<FileSystem::FileStamp> FileSystem::stamp(const std::filesystem::path &path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return stampOf(info);
}

unsigned long long FileSystem::deviceNumber(unsigned major, unsigned minor) {
    return makedev(major, minor);
}

int FileSystem::openRegularFile(const std::filesystem::path &path, struct stat &info,
                                bool followLinks) {
    int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW);
    FileDescriptor fd(::open(path.c_str(), flags));
    if (fd.get() < 0)
        return -1;
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return -1;
    // Reads of a regular file never block; the flag only mattered for the open.
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    return fd.release();
}

// Everything from the descriptor's place to its end, or to `limit` bytes;
// `expected` bytes to begin with.
static std::optional<std::string>
readToEnd(int fd, std::size_t expected,
          std::size_t limit = std::numeric_limits<std::size_t>::max()) {
    std::string data;
    data.resize(std::min(expected, limit));
    size_t filled = 0;
    while (filled < limit) {
        // Once the bytes expected are in, the end is looked for in a small
        // buffer of its own: room made for more would copy the whole file
        // into twice its memory, to find nothing more.
        char more[4096];
        bool full = filled == data.size();
        char *into = full ? more : data.data() + filled;
        std::size_t room = full ? std::min(sizeof more, limit - filled) : data.size() - filled;
        ssize_t got = ::read(fd, into, room);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        if (full)
            data.append(more, static_cast<size_t>(got));
        filled += static_cast<size_t>(got);
    }
    data.resize(filled);
    return data;
}

// A regular file from its start, to its end or to `limit` bytes.
static std::optional<std::string> readStart(const std::filesystem::path &path, std::size_t limit,
                                            FileSystem::FileStamp *stamp) {
    struct stat info {};
    FileDescriptor fd(FileSystem::openRegularFile(path, info, false));
    if (fd.get() < 0)
        return std::nullopt;
    if (stamp)
        *stamp = FileSystem::stampOf(info);
    return readToEnd(fd.get(), static_cast<size_t>(info.st_size), limit);
}

std::optional<std::string> FileSystem::readRegularFile(const std::filesystem::path &path,
                                                       FileStamp *stamp) {
    return readStart(path, std::numeric_limits<std::size_t>::max(), stamp);
}

std::optional<std::string> FileSystem::readRegularFileStart(const std::filesystem::path &path,
                                                            std::size_t limit, FileStamp *stamp) {
    return readStart(path, limit, stamp);
}

FileSystem::SteadyRead FileSystem::readSteadily(const std::filesystem::path &path,
                                                std::size_t limit, int attempts,
                                                const std::function<void()> &meanwhile) {
    SteadyRead read;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const long long started = stampClock();
        struct stat info {};
        FileDescriptor fd(FileSystem::openRegularFile(path, info, false));
        if (fd.get() < 0)
            return read;
        const FileStamp before = stampOf(info);
        std::optional<std::string> bytes =
            readToEnd(fd.get(), static_cast<size_t>(info.st_size), limit);
        if (meanwhile)
            meanwhile();
        if (!bytes || ::fstat(fd.get(), &info) != 0)
            return read;
        if (stampOf(info) != before)
            continue;
        // A file last written in the clock's present step may be written
        // again within it, which leaves its times as they are: it is read a
        // second time, and what was read counts only when both agree.
        if (std::max(before.modified, before.changed) >= started) {
            if (::lseek(fd.get(), 0, SEEK_SET) != 0)
                return read;
            std::optional<std::string> again = readToEnd(fd.get(), bytes->size(), limit);
            if (!again || again != bytes || ::fstat(fd.get(), &info) != 0 ||
                stampOf(info) != before)
                continue;
        }
        read.bytes = std::move(bytes);
        read.stamp = before;
        return read;
    }
    read.steady = false;
    return read;
}

std::optional<std::string> FileSystem::readRegularFileAt(int folder, const std::string &name,
                                                         std::size_t limit, FileStamp *stamp) {
    FileDescriptor fd(
        ::openat(folder, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW));
    struct stat info {};
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    if (stamp)
        *stamp = stampOf(info);
    return readToEnd(fd.get(), static_cast<size_t>(info.st_size), limit);
}

FileSystem::BoundedRead FileSystem::readBounded(const std::filesystem::path &path,
                                                std::size_t limit) {
    BoundedRead read;
    struct stat info {};
    errno = 0;
    FileDescriptor fd(openRegularFile(path, info));
    if (fd.get() < 0) {
        if (info.st_mode != 0)
            read.fault = BoundedRead::Fault::notRegularFile;
        else if (errno == ENOENT || errno == ENOTDIR)
            read.fault = BoundedRead::Fault::missing;
        else
            read.fault = BoundedRead::Fault::unreadable;
        read.error = errno;
        return read;
    }
    if (static_cast<std::uintmax_t>(info.st_size) > limit) {
        read.fault = BoundedRead::Fault::tooLarge;
        return read;
    }
    std::optional<std::string> text =
        readToEnd(fd.get(), static_cast<std::size_t>(info.st_size), limit + 1);
    if (!text) {
        read.fault = BoundedRead::Fault::unreadable;
        read.error = errno;
    } else if (text->size() > limit) {
        read.fault = BoundedRead::Fault::tooLarge;
    } else {
        read.text = std::move(*text);
    }
    return read;
}

std::optional<std::string> FileSystem::readRegularFileEnd(const std::filesystem::path &path,
                                                          std::size_t limit) {
    struct stat info {};
    FileDescriptor fd(openRegularFile(path, info, false));
    if (fd.get() < 0)
        return std::nullopt;
    auto size = static_cast<std::size_t>(info.st_size);
    std::size_t skipped = size > limit ? size - limit : 0;
    if (::lseek(fd.get(), static_cast<off_t>(skipped), SEEK_SET) < 0)
        return std::nullopt;
    return readToEnd(fd.get(), size - skipped);
}

void FileSystem::flushFileSystem(const std::filesystem::path &folder) {
    FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0 || ::syncfs(fd.get()) != 0)
        fail(errno, folder);
}

// Waits for the exclusive lock on an open descriptor; closes it and throws
// when the lock cannot be had.
static void lockExclusively(int fd, const std::filesystem::path &path) {
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno == EINTR)
            continue;
        int code = errno;
        ::close(fd);
        fail(code, path);
    }
}

FileSystem::FileLock::FileLock(const std::filesystem::path &lockFile) {
    fd_ = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0)
        fail(errno, lockFile);
    lockExclusively(fd_, lockFile);
}

FileSystem::FileLock::~FileLock() {
    if (fd_ >= 0)
        ::close(fd_); // closing the last descriptor lets go of the lock
}

FileSystem::FolderLock::FolderLock(const std::filesystem::path &folder) {
    // A lock belongs to the open file description: opening the folder anew
    // for every lock makes locks in one process exclude each other too.
    // Close-on-exec keeps child processes (git) from holding it on.
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0)
        fail(errno, folder);
    lockExclusively(fd_, folder);
}

FileSystem::FolderLock::~FolderLock() {
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace plumet
