// A folder replaced whole, and what killed replacements leave beside their target.
#include "Platform/FileSystem.hpp"

#include "Platform/CrashPoint.hpp"
#include "Platform/FileDescriptor.hpp"
#include "Platform/Hash.hpp"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plumet {

namespace fs = std::filesystem;

// The random part of a temporary name: ".tmp-" and eight hexadecimal digits.
static constexpr std::string_view temporaryMark = ".tmp-";
static constexpr std::size_t temporaryDigits = 8;

// Folders nested deeper than this are not carried over: the walk must end
// however the folder was made.
static constexpr int deepestFolder = 64;

static fs::path temporaryName(const fs::path &path) {
    fs::path name = path;
    name += std::string(temporaryMark) + Hash::randomHex(temporaryDigits);
    return name;
}

[[noreturn]] static void fail(const char *what, const fs::path &path, int error) {
    throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

// A folder's path as a name of its own: "pages/" and "pages/." name "pages".
static fs::path folderNamed(const fs::path &path) {
    fs::path named = path.lexically_normal();
    if (named.filename().empty() && named.has_parent_path() && named != named.root_path())
        named = named.parent_path();
    return named;
}

FileSystem::ReplacementFolder::ReplacementFolder(const fs::path &path)
    : target_(folderNamed(path)) {
    const std::string name = target_.filename().string();
    if (name.empty() || name == "." || name == "..")
        fail("cannot replace", path, EINVAL);
    struct stat info {};
    if (::lstat(target_.c_str(), &info) == 0 && !S_ISDIR(info.st_mode) && !S_ISLNK(info.st_mode))
        throw fs::filesystem_error("cannot replace", target_, errorCode(Refusal::notFolder));
    std::error_code error;
    if (target_.has_parent_path())
        fs::create_directories(target_.parent_path(), error);
    if (error)
        throw fs::filesystem_error("cannot create", target_, error);
    removeLeftoverReplacements(target_);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary_ = temporaryName(target_);
        if (::mkdir(temporary_.c_str(), 0700) == 0)
            break;
        int error = errno;
        temporary_.clear();
        if (error != EEXIST)
            fail("cannot create", target_, error);
    }
    if (temporary_.empty())
        fail("cannot create", target_, EEXIST);
    fd_ = ::open(temporary_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd_ < 0) {
        int error = errno;
        ::rmdir(temporary_.c_str());
        temporary_.clear();
        fail("cannot open", target_, error);
    }
    // Held until the descriptor closes: the folder is not a leftover of a
    // killed export while this one lives.
    ::flock(fd_, LOCK_EX | LOCK_NB);
}

FileSystem::ReplacementFolder::~ReplacementFolder() {
    if (fd_ >= 0)
        ::close(fd_);
    std::error_code ignored;
    if (!temporary_.empty())
        fs::remove_all(temporary_, ignored);
}

void FileSystem::ReplacementFolder::add(const std::string &name, std::string_view data) {
    createNewFile(temporary_ / name, data, usualMode(0666));
    CrashPoint::reached();
}

// Gives every entry of `from` that `to` lacks another name in `to`: a file,
// link, FIFO or device node by a hard link (nothing is opened or copied), a
// folder as a new folder with the same permissions, filled the same way.
static void carryOver(const fs::path &from, const fs::path &to, int depth) {
    if (depth >= deepestFolder)
        fail("cannot carry over", from, ELOOP);
    for (const fs::directory_entry &entry : fs::directory_iterator(from)) {
        fs::path made = to / entry.path().filename();
        std::error_code error;
        if (fs::exists(fs::symlink_status(made, error)))
            continue; // written anew: the old one goes with the old folder
        if (entry.symlink_status().type() == fs::file_type::directory) {
            fs::create_directory(made, entry.path());
            carryOver(entry.path(), made, depth + 1);
            continue;
        }
        // link() names the entry itself, a symbolic link included, never
        // what a link leads to.
        if (::link(entry.path().c_str(), made.c_str()) != 0)
            fail("cannot keep", entry.path(), errno);
    }
}

void FileSystem::ReplacementFolder::commit(Durability durability) {
    if (fd_ < 0 || temporary_.empty())
        fail("cannot replace", target_, EBADF);
    struct stat old {};
    bool there = ::lstat(target_.c_str(), &old) == 0;
    if (!there && errno != ENOENT)
        fail("cannot replace", target_, errno);
    bool folder = there && S_ISDIR(old.st_mode);
    if (folder)
        carryOver(target_, temporary_, 0);
    mode_t mode = folder ? old.st_mode & 07777 : static_cast<mode_t>(usualMode(0777));
    if (::fchmod(fd_, mode) != 0)
        fail("cannot replace", target_, errno);
    if (durability == Durability::synced && ::syncfs(fd_) != 0)
        fail("cannot flush", target_, errno);
    CrashPoint::reached();

    if (!there) {
        // Nothing to exchange with: the new folder takes the name, unless
        // something took it meanwhile.
        if (::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target_.c_str(),
                        RENAME_NOREPLACE) != 0 &&
            ((errno != EINVAL && errno != ENOSYS) ||
             ::rename(temporary_.c_str(), target_.c_str()) != 0))
            fail("cannot replace", target_, errno);
        temporary_.clear();
        return;
    }
    if (::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) !=
        0) {
        if (errno != EINVAL && errno != ENOSYS)
            fail("cannot replace", target_, errno);
        // A file system that cannot exchange two names in one step: the old
        // folder is put aside first, under a name the next replacement
        // removes, for the moment until the new one takes its place.
        fs::path aside = temporaryName(target_);
        if (::rename(target_.c_str(), aside.c_str()) != 0)
            fail("cannot replace", target_, errno);
        if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
            int error = errno;
            ::rename(aside.c_str(), target_.c_str());
            fail("cannot replace", target_, error);
        }
        temporary_ = aside;
    }
    // `temporary_` now names the old folder, which the destructor removes.
    CrashPoint::reached();
    ::close(std::exchange(fd_, -1));
    std::error_code ignored;
    fs::remove_all(temporary_, ignored);
    temporary_.clear();
}

// Removes one leftover unless a live replacement holds its lock. Only a
// regular file or a folder is looked at: a device node is never opened.
static void removeIfLeft(const fs::path &path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !(S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)))
        return;
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat opened {};
    if (fd.get() < 0 || ::fstat(fd.get(), &opened) != 0 || opened.st_ino != info.st_ino ||
        opened.st_dev != info.st_dev)
        return;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        return;
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

void FileSystem::removeLeftoverReplacements(const fs::path &path) {
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const std::string prefix = path.filename().string() + std::string(temporaryMark);
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::string name = it->path().filename().string();
        if (name.starts_with(prefix) &&
            Hash::isHex(std::string_view(name).substr(prefix.size()), temporaryDigits))
            removeIfLeft(it->path());
    }
}

} // namespace plumet
