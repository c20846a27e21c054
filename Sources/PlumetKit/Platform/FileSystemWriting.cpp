// Files written whole (new ones and replacements), files removed only while
// they hold what was read, and what killed replacements leave beside their
// target.
#include "Platform/FileSystem.hpp"

#include "Platform/CrashPoint.hpp"
#include "Platform/FileDescriptor.hpp"
#include "Platform/Hash.hpp"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plumet {

namespace fs = std::filesystem;

// A temporary file's name: a fixed prefix and eight random hexadecimal
// digits. Earlier versions named one after its target, the target's name,
// ".tmp-" and the digits, which those killed half way may have left.
static constexpr std::string_view temporaryPrefix = ".plumet.tmp-";
static constexpr std::string_view temporaryMark = ".tmp-";
static constexpr std::size_t temporaryDigits = 8;

static std::atomic<bool> renameOnly{false};

void FileSystem::setRenameOnly(bool only) { renameOnly.store(only); }

[[noreturn]] static void fail(int code, const fs::path &path) {
    throw std::system_error(code, std::generic_category(), path.string());
}

[[noreturn]] static void refuse(FileSystem::Refusal refusal, const fs::path &path) {
    throw std::system_error(FileSystem::errorCode(refusal), path.string());
}

static void writeAll(int fd, std::string_view data, const fs::path &path) {
    while (!data.empty()) {
        ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            fail(errno, path);
        data.remove_prefix(static_cast<size_t>(written));
    }
}

void FileSystem::createNewFile(const std::filesystem::path &path, std::string_view data,
                               unsigned mode) {
    FileDescriptor file(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (file.get() < 0)
        fail(errno, path);
    try {
        writeAll(file.get(), data, path);
        if (::fchmod(file.get(), static_cast<mode_t>(mode)) != 0)
            fail(errno, path);
        if (file.close() != 0)
            fail(errno, path);
    } catch (...) {
        ::unlink(path.c_str());
        throw;
    }
}

fs::path FileSystem::temporaryPath(const fs::path &folder) {
    return folder / (std::string(temporaryPrefix) + Hash::randomHex(temporaryDigits));
}

bool FileSystem::isTemporaryName(std::string_view name) {
    return name.size() == temporaryPrefix.size() + temporaryDigits &&
           name.starts_with(temporaryPrefix) &&
           Hash::isHex(name.substr(temporaryPrefix.size()), temporaryDigits);
}

// The folder a file at `path` lies in.
static fs::path folderOf(const fs::path &path) {
    return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

// The mount a folder lies on, as far as the system tells: rename works
// only within one.
static std::optional<std::pair<std::uint64_t, std::uint64_t>> mountOf(const fs::path &folder) {
    struct statx info {};
    if (::statx(AT_FDCWD, folder.c_str(), 0, STATX_MNT_ID, &info) != 0)
        return std::nullopt;
    // Without a mount's own number, its device (a folder mounted twice
    // then passes for one mount).
    std::uint64_t device = FileSystem::deviceNumber(info.stx_dev_major, info.stx_dev_minor);
    return std::pair(device, (info.stx_mask & STATX_MNT_ID) ? info.stx_mnt_id : 0);
}

fs::path FileSystem::temporaryFolderFor(const fs::path &path,
                                        const std::optional<fs::path> &preferred) {
    const fs::path folder = folderOf(path);
    if (!preferred)
        return folder;
    auto target = mountOf(folder), aside = mountOf(*preferred);
    if (target && aside && target != aside)
        return folder;
    return *preferred;
}

// How a kernel or file system says it cannot do what a flag asks: the
// caller then does it the plain way.
static bool unsupported(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

static bool sameFile(const struct stat &a, const struct stat &b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// True while `path` names the file open as `fd`.
static bool names(const fs::path &path, int fd) {
    struct stat named {};
    struct stat opened {};
    return ::lstat(path.c_str(), &named) == 0 && ::fstat(fd, &opened) == 0 &&
           sameFile(named, opened);
}

// A file made without a name, locked, then linked in under a temporary name
// in `folder`: another writer's clean-up never finds it unlocked. -1 when
// the file system or the kernel cannot (no such files, no /proc).
static int createLockedUnnamed(const fs::path &folder, fs::path &name) {
    if (renameOnly.load())
        return -1;
    FileDescriptor file(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (file.get() < 0 || ::flock(file.get(), LOCK_EX | LOCK_NB) != 0)
        return -1;
    // Linking through /proc works for any user; linking the descriptor
    // itself needs a privilege.
    const std::string opened = "/proc/self/fd/" + std::to_string(file.get());
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = FileSystem::temporaryPath(folder);
        if (::linkat(AT_FDCWD, opened.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return file.release();
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

// Where the file can only be made under its name, it is locked at once and
// then seen to be still under that name: a clean-up that took it in the
// moment between holds its lock or has removed it, and another name is made.
int FileSystem::createTemporaryFile(const fs::path &folder, fs::path &name,
                                    const fs::path &reported) {
    if (int fd = createLockedUnnamed(folder, name); fd >= 0)
        return fd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = FileSystem::temporaryPath(folder);
        FileDescriptor file(
            ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (file.get() < 0 && errno == EEXIST)
            continue;
        if (file.get() < 0)
            fail(errno, reported);
        // A file system without locks still gets its file.
        if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
            continue;
        if (names(name, file.get()))
            return file.release();
    }
    fail(EEXIST, reported);
}

// Where a replacement of `path` writes: the file a link leads to when links
// are followed, and whether that is a device or FIFO that can only be
// written directly.
static std::pair<fs::path, bool> replacedPlace(const fs::path &path,
                                               FileSystem::ReplacementFile::Target target) {
    using Target = FileSystem::ReplacementFile::Target;
    if (target == Target::asNamed)
        return {path, false};
    struct stat info {};
    if (target == Target::regularFile) {
        // Looked at without following or opening: opening a FIFO waits for a
        // reader, and a device takes whatever is written into it.
        if (::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode))
            refuse(FileSystem::Refusal::notRegularFile, path);
        return {path, false};
    }
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode))
        return {path, true};
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(path, error)))
        return {path, false};
    fs::path real = fs::weakly_canonical(path, error);
    return {error ? path : real, false};
}

FileSystem::ReplacementFile::ReplacementFile(const fs::path &path, Target target,
                                             const std::optional<fs::path> &temporaryFolder) {
    auto [place, direct] = replacedPlace(path, target);
    target_ = place;
    if (direct) {
        fd_ = ::open(target_.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0)
            fail(errno, path);
        return;
    }
    mode_ = usualMode(0666);
    struct stat existing {};
    if (::lstat(target_.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        mode_ = existing.st_mode & 07777;
    // Never named after the target: a target's name may take all the room
    // a name has.
    fd_ = createTemporaryFile(temporaryFolderFor(target_, temporaryFolder), temporary_, path);
}

FileSystem::ReplacementFile::ReplacementFile(ReplacementFile &&other) noexcept
    : target_(std::move(other.target_)), temporary_(std::exchange(other.temporary_, {})),
      fd_(std::exchange(other.fd_, -1)), mode_(other.mode_) {}

FileSystem::ReplacementFile::~ReplacementFile() {
    if (fd_ >= 0)
        ::close(fd_);
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
}

void FileSystem::ReplacementFile::write(std::string_view data) {
    if (fd_ < 0)
        fail(EBADF, target_);
    writeAll(fd_, data, target_);
}

// Makes the temporary file whole and closes it; the descriptor returned
// keeps its lock until the file has its place, so that another writer's
// clean-up never takes it for a killed writer's leftover in between. -1 for
// a device written directly, which is then done.
int FileSystem::ReplacementFile::prepare(Durability durability) {
    if (fd_ < 0)
        fail(EBADF, target_);
    FileDescriptor file(std::exchange(fd_, -1));
    if (temporary_.empty()) {
        if (file.close() != 0)
            fail(errno, target_);
        return -1;
    }
    if (::fchmod(file.get(), mode_) != 0)
        fail(errno, target_);
    if (durability == Durability::synced && ::fsync(file.get()) != 0)
        fail(errno, target_);
    // The lock goes with the last descriptor of the open file.
    FileDescriptor lock(::fcntl(file.get(), F_DUPFD_CLOEXEC, 0));
    if (file.close() != 0)
        fail(errno, target_);
    return lock.release();
}

void FileSystem::ReplacementFile::commit(Durability durability) {
    FileDescriptor lock(prepare(durability));
    if (temporary_.empty())
        return;
    CrashPoint::reached();
    if (::rename(temporary_.c_str(), target_.c_str()) != 0)
        fail(errno, target_);
    temporary_.clear();
}

// What came out of an exchange, now at `path`, holds `was`: a regular file
// of those bytes (read no further than one byte past them).
static bool holds(const fs::path &path, const std::string &was) {
    return FileSystem::readRegularFileStart(path, was.size() + 1) == was;
}

// Puts back what an exchange took out of `target` and left at `temporary`,
// where the replacement open as `lock` went in. Should another program have
// replaced that replacement meanwhile, what came back out is its newer file,
// which takes the name again. What cannot be put back stays at `temporary`.
static void swapBack(const fs::path &temporary, const fs::path &target, int lock) {
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) != 0) {
        // The replacement was removed meanwhile: the name is free again.
        if (errno == ENOENT)
            ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
        return;
    }
    if (names(temporary, lock))
        ::unlink(temporary.c_str());
    else
        ::rename(temporary.c_str(), target.c_str());
}

// Exchanges the replacement, open as `lock`, with the regular file at the
// target, and keeps the exchange only when what came out holds `was`. False
// when the file system cannot exchange two names.
bool FileSystem::ReplacementFile::exchangeOver(const std::string &was, int lock) {
    if (::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) !=
        0) {
        int error = errno;
        if (unsupported(error))
            return false;
        struct stat info {};
        if (error == ENOENT && ::lstat(temporary_.c_str(), &info) == 0)
            refuse(Refusal::changedSince, target_); // the file went meanwhile
        fail(error, target_);
    }
    if (!holds(temporary_, was)) {
        swapBack(temporary_, target_, lock);
        temporary_.clear();
        refuse(Refusal::changedSince, target_);
    }
    ::unlink(temporary_.c_str());
    temporary_.clear();
    return true;
}

void FileSystem::ReplacementFile::commitOver(const std::optional<std::string> &was,
                                             Durability durability,
                                             const std::function<void()> &lastLook) {
    FileDescriptor lock(prepare(durability));
    if (temporary_.empty())
        return;
    CrashPoint::reached();
    if (!renameOnly.load() && !was) {
        if (::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target_.c_str(),
                        RENAME_NOREPLACE) == 0) {
            temporary_.clear();
            return;
        }
        if (errno == EEXIST)
            refuse(Refusal::changedSince, target_);
        if (!unsupported(errno))
            fail(errno, target_);
    } else if (!renameOnly.load()) {
        struct stat info {};
        if (::lstat(target_.c_str(), &info) != 0) {
            if (errno == ENOENT)
                refuse(Refusal::changedSince, target_);
            fail(errno, target_);
        }
        if (S_ISREG(info.st_mode) && exchangeOver(*was, lock.get()))
            return;
        // A link is looked through as its writer read it.
        if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode))
            refuse(Refusal::changedSince, target_);
    }
    if (lastLook)
        lastLook();
    if (::rename(temporary_.c_str(), target_.c_str()) != 0)
        fail(errno, target_);
    temporary_.clear();
}

void FileSystem::writeAtomically(const fs::path &path, std::string_view data, Durability durability,
                                 const std::optional<fs::path> &temporaryFolder) {
    ReplacementFile file(path, ReplacementFile::Target::asNamed, temporaryFolder);
    file.write(data);
    file.commit(durability);
}

// Puts a file moved aside from `path` back, unless a newer file took the
// name meanwhile: the one aside is then the older and goes.
static void putBack(const fs::path &aside, const fs::path &path) {
    if (::renameat2(AT_FDCWD, aside.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0 &&
        errno == EEXIST)
        ::unlink(aside.c_str());
}

// Moves the regular file at `path` aside and removes it there while it
// holds `was`. False when the file system cannot move it only while the
// name aside is free.
static bool removeAside(const fs::path &path, const std::string &was,
                        const std::optional<fs::path> &temporaryFolder) {
    const fs::path aside =
        FileSystem::temporaryPath(FileSystem::temporaryFolderFor(path, temporaryFolder));
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) != 0) {
        int error = errno;
        if (unsupported(error))
            return false;
        if (error == ENOENT)
            refuse(FileSystem::Refusal::changedSince, path); // it went meanwhile
        fail(error, path);
    }
    if (!holds(aside, was)) {
        putBack(aside, path);
        refuse(FileSystem::Refusal::changedSince, path);
    }
    ::unlink(aside.c_str());
    return true;
}

void FileSystem::removeOver(const fs::path &path, const std::string &was,
                            const std::optional<fs::path> &temporaryFolder,
                            const std::function<void()> &lastLook) {
    CrashPoint::reached();
    if (!renameOnly.load()) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) {
            if (errno == ENOENT)
                refuse(Refusal::changedSince, path);
            fail(errno, path);
        }
        if (S_ISREG(info.st_mode) && removeAside(path, was, temporaryFolder))
            return;
        // A link is looked through as its writer read it.
        if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode))
            refuse(Refusal::changedSince, path);
    }
    if (lastLook)
        lastLook();
    if (::unlink(path.c_str()) != 0)
        fail(errno, path);
}

std::optional<std::string_view> FileSystem::replacedName(std::string_view name) {
    const std::size_t suffix = temporaryMark.size() + temporaryDigits;
    if (name.size() <= suffix || isTemporaryName(name))
        return std::nullopt;
    std::string_view replaced = name.substr(0, name.size() - suffix);
    std::string_view tail = name.substr(replaced.size());
    if (!tail.starts_with(temporaryMark) ||
        !Hash::isHex(tail.substr(temporaryMark.size()), temporaryDigits))
        return std::nullopt;
    return replaced;
}

// Only a regular file is looked at: a device node or a FIFO is never
// opened, and a folder never removed.
void FileSystem::removeLeftover(const fs::path &path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return;
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat opened {};
    if (fd.get() < 0 || ::fstat(fd.get(), &opened) != 0 || !sameFile(opened, info))
        return;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        return;
    // Still the file locked: a live replacement may have taken its place
    // and another made a file of the same name meanwhile.
    if (names(path, fd.get()))
        ::unlink(path.c_str());
}

bool FileSystem::removeUnopened(const fs::path &path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat opened {};
    if (fd.get() < 0 || ::fstat(fd.get(), &opened) != 0 || !sameFile(opened, info))
        return false;
    // Held until the file is gone: a program that opens it meanwhile waits
    // for the lease to end, and finds no file of that name.
    if (::fcntl(fd.get(), F_SETLEASE, F_WRLCK) != 0)
        return false;
    const bool removed = names(path, fd.get()) && ::unlink(path.c_str()) == 0;
    ::fcntl(fd.get(), F_SETLEASE, F_UNLCK);
    return removed;
}

void FileSystem::removeLeftoverReplacements(
    const fs::path &folder, const std::function<bool(std::string_view name)> &replaced) {
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::optional<std::string_view> of = replacedName(name);
        if (isTemporaryName(name) || (of && replaced(*of)))
            removeLeftover(it->path());
    }
}

void FileSystem::removeLeftoverReplacements(const fs::path &path) {
    const std::string target = path.filename().string();
    removeLeftoverReplacements(path.has_parent_path() ? path.parent_path() : fs::path("."),
                               [&](std::string_view name) { return name == target; });
}

void FileSystem::prepareFolder(const fs::path &path) {
    // "pages/" would name what a link there leads to.
    fs::path named = path.lexically_normal();
    if (named.filename().empty() && named.has_parent_path() && named != named.root_path())
        named = named.parent_path();
    struct stat info {};
    if (::lstat(named.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return;
        if (!S_ISLNK(info.st_mode))
            refuse(Refusal::notFolder, path);
        if (::unlink(named.c_str()) != 0)
            fail(errno, path);
    }
    fs::create_directories(named);
}

void FileSystem::removeRegularFiles(const fs::path &folder,
                                    const std::function<bool(std::string_view name)> &named) {
    FileDescriptor opened(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (opened.get() < 0)
        return;
    // The listing closes a descriptor of its own.
    struct Closer {
        void operator()(DIR *directory) const { ::closedir(directory); }
    };
    FileDescriptor listed(::dup(opened.get()));
    std::unique_ptr<DIR, Closer> listing(listed.get() >= 0 ? ::fdopendir(listed.get()) : nullptr);
    if (!listing)
        return;
    listed.release();
    std::vector<std::string> names;
    while (const struct dirent *entry = ::readdir(listing.get())) {
        if (named(entry->d_name))
            names.emplace_back(entry->d_name);
    }
    for (const std::string &name : names) {
        struct stat info {};
        if (::fstatat(opened.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode))
            continue;
        CrashPoint::reached();
        ::unlinkat(opened.get(), name.c_str(), 0);
    }
}

} // namespace plumet
