// A folder replaced whole, and what killed replacements leave beside their target.
#include "Platform/FileSystem.hpp"

#include "Platform/CrashPoint.hpp"
#include "Platform/FileDescriptor.hpp"
#include "Platform/Hash.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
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

// The random part of a temporary name: ".tmp-" and eight hexadecimal digits.
static constexpr std::string_view temporaryMark = ".tmp-";
static constexpr std::size_t temporaryDigits = 8;

static fs::path temporaryName(const fs::path &path) {
    fs::path name = path;
    name += std::string(temporaryMark) + Hash::randomHex(temporaryDigits);
    return name;
}

[[noreturn]] static void fail(const char *what, const fs::path &path, int error) {
    throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

[[noreturn]] static void refuse(const fs::path &path, FileSystem::Refusal refusal) {
    throw fs::filesystem_error("cannot replace", path, FileSystem::errorCode(refusal));
}

// A folder's path as a name of its own: "pages/" and "pages/." name "pages".
static fs::path folderNamed(const fs::path &path) {
    fs::path named = path.lexically_normal();
    if (named.filename().empty() && named.has_parent_path() && named != named.root_path())
        named = named.parent_path();
    return named;
}

namespace {
struct Entry {
    std::string name;
    struct stat info {}; // a symbolic link as itself
};
} // namespace

// Every entry of the open folder `folder` (named `path`) but "." and "..",
// listed whole before anything in it is changed. The descriptor stays the
// caller's.
static std::vector<Entry> entriesOf(int folder, const fs::path &path) {
    int listed = ::dup(folder);
    struct Closer {
        void operator()(DIR *directory) const { ::closedir(directory); }
    };
    std::unique_ptr<DIR, Closer> directory(listed >= 0 ? ::fdopendir(listed) : nullptr);
    if (!directory) {
        int error = errno;
        if (listed >= 0)
            ::close(listed);
        fail("cannot read", path, error);
    }
    // A copy of a descriptor shares its place: a folder listed before is
    // listed again from its start.
    ::rewinddir(directory.get());
    std::vector<Entry> entries;
    for (errno = 0; const struct dirent *found = ::readdir(directory.get()); errno = 0) {
        std::string_view name(found->d_name);
        if (name == "." || name == "..")
            continue;
        Entry entry{std::string(name)};
        if (::fstatat(folder, found->d_name, &entry.info, AT_SYMLINK_NOFOLLOW) == 0)
            entries.push_back(std::move(entry));
        else if (errno != ENOENT) // gone since it was listed: no longer there
            fail("cannot read", path / name, errno);
    }
    if (errno != 0)
        fail("cannot read", path, errno);
    return entries;
}

// The folder at `path` opened as itself, never through a symbolic link.
static int openFolder(const fs::path &path) {
    return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The entries of the open old folder `folder`, once it is known that each
// can be carried over as a hard link beside it and the folder removed
// without walking a tree: refuses a folder inside it, and a folder or entry
// on another file system than `device`, that of the folder around it.
static std::vector<Entry> carriedEntries(int folder, const fs::path &path, dev_t device) {
    struct stat info {};
    if (::fstat(folder, &info) != 0)
        fail("cannot read", path, errno);
    if (info.st_dev != device)
        refuse(path, FileSystem::Refusal::otherFileSystem);
    std::vector<Entry> entries = entriesOf(folder, path);
    auto isFolder = [](const Entry &entry) { return S_ISDIR(entry.info.st_mode); };
    if (std::any_of(entries.begin(), entries.end(), isFolder))
        refuse(path, FileSystem::Refusal::holdsFolder);
    for (const Entry &entry : entries)
        if (entry.info.st_dev != device)
            refuse(path, FileSystem::Refusal::otherFileSystem);
    return entries;
}

// Removes `entries` from the open folder `folder`, named `path`, each by its
// name from the folder itself and only while the name still stands for the
// file listed, then the folder once it is empty: no symbolic link is
// followed and nothing below the folder is entered, so no file system
// mounted there is reached. Whatever came into the folder since it was
// listed stays, and with it the folder.
static void removeListed(int folder, const fs::path &path, const std::vector<Entry> &entries) {
    for (const Entry &entry : entries) {
        struct stat now {};
        if (::fstatat(folder, entry.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
            !S_ISDIR(now.st_mode) && now.st_dev == entry.info.st_dev &&
            now.st_ino == entry.info.st_ino)
            ::unlinkat(folder, entry.name.c_str(), 0);
    }
    ::rmdir(path.c_str());
}

// Removes the open folder `folder`, named `path`, with the files in it, as
// `removeListed` does. A folder that holds a folder, or cannot be read,
// stays whole.
static void removeFlatFolder(int folder, const fs::path &path) {
    std::vector<Entry> entries;
    try {
        entries = entriesOf(folder, path);
    } catch (const fs::filesystem_error &) {
        return;
    }
    for (const Entry &entry : entries)
        if (S_ISDIR(entry.info.st_mode))
            return;
    removeListed(folder, path, entries);
}

FileSystem::ReplacementFolder::ReplacementFolder(const fs::path &path)
    : target_(folderNamed(path)) {
    const std::string name = target_.filename().string();
    if (name.empty() || name == "." || name == "..")
        fail("cannot replace", path, EINVAL);
    struct stat info {};
    if (::lstat(target_.c_str(), &info) == 0 && !S_ISDIR(info.st_mode) && !S_ISLNK(info.st_mode))
        refuse(target_, Refusal::notFolder);
    if (S_ISDIR(info.st_mode)) {
        // Refused before anything is written beside it.
        const fs::path around = target_.has_parent_path() ? target_.parent_path() : fs::path(".");
        struct stat aroundInfo {};
        FileDescriptor old(openFolder(target_));
        if (old.get() < 0 || ::stat(around.c_str(), &aroundInfo) != 0)
            fail("cannot open", target_, errno);
        carriedEntries(old.get(), target_, aroundInfo.st_dev);
    }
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
    fd_ = openFolder(temporary_);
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
    if (fd_ < 0)
        return;
    if (!temporary_.empty())
        removeFlatFolder(fd_, temporary_);
    ::close(fd_);
}

void FileSystem::ReplacementFolder::add(const std::string &name, std::string_view data) {
    createNewFile(temporary_ / name, data, usualMode(0666));
    CrashPoint::reached();
}

// Gives every entry of the old folder `from` that the new folder `to` lacks
// another name there by a hard link between the two open folders: a file, a
// FIFO or a device node, or a symbolic link itself (never what it leads to);
// nothing is opened or copied.
static void carryOver(int from, int to, const std::vector<Entry> &entries, const fs::path &path) {
    for (const Entry &entry : entries) {
        struct stat made {};
        if (::fstatat(to, entry.name.c_str(), &made, AT_SYMLINK_NOFOLLOW) == 0)
            continue; // written anew: the old one goes with the old folder
        if (::linkat(from, entry.name.c_str(), to, entry.name.c_str(), 0) != 0)
            fail("cannot keep", path / entry.name, errno);
    }
}

// Carries on into the new folder `to` what came into the old folder `from`
// (named `path`) after it was listed: another program saving a file there
// while the new folder was made ready. A name the new folder has of its own
// stays its own; a carried old file gives way to its newer self.
static void carryOverLate(int from, int to, const std::vector<Entry> &listed,
                          const fs::path &path) {
    std::vector<Entry> now;
    try {
        now = entriesOf(from, path);
    } catch (const fs::filesystem_error &) {
        return;
    }
    for (const Entry &entry : now) {
        if (S_ISDIR(entry.info.st_mode))
            continue;
        auto was = std::find_if(listed.begin(), listed.end(),
                                [&](const Entry &old) { return old.name == entry.name; });
        auto isWas = [&](const struct stat &info) {
            return was != listed.end() && info.st_dev == was->info.st_dev &&
                   info.st_ino == was->info.st_ino;
        };
        if (isWas(entry.info))
            continue;
        struct stat there {};
        if (::fstatat(to, entry.name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 && !isWas(there))
            continue;
        ::renameat(from, entry.name.c_str(), to, entry.name.c_str());
    }
}

// True when `path` names the folder open as `folder`.
static bool isOpenFolder(int folder, const fs::path &path) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(folder, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

void FileSystem::ReplacementFolder::commit(Durability durability) {
    if (fd_ < 0 || temporary_.empty())
        fail("cannot replace", target_, EBADF);
    struct stat made {};
    if (::fstat(fd_, &made) != 0)
        fail("cannot replace", target_, errno);
    struct stat old {};
    bool there = ::lstat(target_.c_str(), &old) == 0;
    if (!there && errno != ENOENT)
        fail("cannot replace", target_, errno);
    if (there && !S_ISDIR(old.st_mode) && !S_ISLNK(old.st_mode))
        refuse(target_, Refusal::notFolder);
    // The old folder, checked again as it is now and kept open: its files
    // are carried over and, once exchanged, removed from it.
    std::optional<FileDescriptor> oldFolder;
    std::vector<Entry> oldEntries;
    if (there && S_ISDIR(old.st_mode)) {
        oldFolder.emplace(openFolder(target_));
        if (oldFolder->get() < 0 || ::fstat(oldFolder->get(), &old) != 0)
            fail("cannot replace", target_, errno);
        oldEntries = carriedEntries(oldFolder->get(), target_, made.st_dev);
        carryOver(oldFolder->get(), fd_, oldEntries, target_);
    }
    mode_t mode = oldFolder ? old.st_mode & 07777 : static_cast<mode_t>(usualMode(0777));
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
    // `temporary_` now names what stood at the target: a symbolic link, or
    // the old folder, removed only while it is the one checked and carried
    // over, and then only the files it held then; what came into it since
    // goes on in the new folder.
    CrashPoint::reached();
    if (!oldFolder) {
        ::unlink(temporary_.c_str());
    } else if (isOpenFolder(oldFolder->get(), temporary_)) {
        carryOverLate(oldFolder->get(), fd_, oldEntries, temporary_);
        removeListed(oldFolder->get(), temporary_, oldEntries);
    }
    ::close(std::exchange(fd_, -1));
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
    if (S_ISDIR(info.st_mode))
        removeFlatFolder(fd.get(), path);
    else
        ::unlink(path.c_str());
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
