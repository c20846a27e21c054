#include "History/Snapshot/SnapshotHistory.hpp"

#include "Base/Unicode.hpp"
#include "History/VersionFiles.hpp"
#include "Model/CommandError.hpp"
#include "Platform/CrashPoint.hpp"
#include "Platform/FileSystem.hpp"
#include "Platform/FolderWalk.hpp"
#include "Platform/Hash.hpp"
#include "Storage/BookPaths.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <exception>
#include <mutex>
#include <set>
#include <string_view>
#include <system_error>
#include <thread>

namespace plumet {

namespace fs = std::filesystem;
using Clock = std::chrono::system_clock;

// Folders at the top of the book that are not the book's own content.
static constexpr std::array<std::string_view, 4> untrackedFolders{".git", ".cache", "exports",
                                                                  ".plumet-history"};
static constexpr std::string_view finderLitter = ".DS_Store";

static bool isUntrackedTopName(std::string_view name) {
    return std::find(untrackedFolders.begin(), untrackedFolders.end(), name) !=
           untrackedFolders.end();
}

static bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

static Clock::time_point nowToTheMicrosecond() {
    return SnapshotLog::fromSeconds(SnapshotLog::toSeconds(Clock::now()));
}

// A path that a version may name: relative, inside the book folder, made of
// ordinary names, and one the walk would have tracked. A log entry that names
// anything else (a path out of the folder, into ".git/hooks" or into the store
// itself) is refused before a single file is written.
static bool isTrackablePath(std::string_view path) {
    if (!Unicode::isValidUTF8(path) || endsWith(path, finderLitter))
        return false;
    auto names = BookPaths::plainNames(path);
    return names && !isUntrackedTopName(names->front());
}

// The tracked paths, sorted; absent when the book folder itself cannot be
// read. Links are not followed and a subfolder that cannot be read is passed
// over.
static std::optional<std::vector<std::string>> walkBook(const fs::path &root) {
    std::vector<std::string> paths;
    bool unreadable = false;
    FolderWalk::Visitor visitor;
    visitor.entry = [&](const FolderWalk::Entry &entry) {
        if (!Unicode::isValidUTF8(entry.name))
            return false;
        if (entry.path.size() == entry.name.size() && isUntrackedTopName(entry.name))
            return false;
        if (entry.kind == FolderWalk::Kind::folder)
            return true;
        if (entry.kind == FolderWalk::Kind::file && !endsWith(entry.path, finderLitter))
            paths.emplace_back(entry.path);
        return false;
    };
    visitor.unlisted = [&](const std::string &path, FolderWalk::Unlisted) {
        if (path.empty())
            unreadable = true;
    };
    FolderWalk::walk(root, visitor);
    if (unreadable)
        return std::nullopt;
    std::sort(paths.begin(), paths.end());
    return paths;
}

// The places of the store that are read and written. The store, or one of
// them, as a link out of the book is never read or written: its versions
// would be kept, and read back, somewhere else.
static std::vector<fs::path> storePlaces() {
    fs::path store = SnapshotHistory::folderName;
    return {store, store / "objects", store / "log.json", store / "writing"};
}

bool SnapshotHistory::storeLeadsOut() const {
    for (const auto &place : storePlaces())
        if (BookPaths::linkOut(root_, place))
            return true;
    return false;
}

void SnapshotHistory::refuseStoreLinkOut(const fs::path &root) {
    for (const auto &place : storePlaces())
        BookPaths::refuseLinkOut(root, place);
}

// The log as stored, shared and not copied: empty when there is none,
// absent when it does not decode.
static std::optional<std::shared_ptr<const SnapshotLog::Entries>> readLog(const fs::path &dir) {
    auto result = SnapshotLog::read(dir / "log.json");
    switch (result.status) {
    case SnapshotLog::ReadResult::Status::missing:
        return std::make_shared<const SnapshotLog::Entries>();
    case SnapshotLog::ReadResult::Status::damaged:
        return std::nullopt;
    case SnapshotLog::ReadResult::Status::read:
        break;
    }
    return result.entries;
}

// The log as stored, shared and not copied; empty when missing or damaged.
static std::shared_ptr<const SnapshotLog::Entries> readShared(const fs::path &dir) {
    return readLog(dir).value_or(std::make_shared<const SnapshotLog::Entries>());
}

std::optional<std::vector<SnapshotHistory::Entry>> SnapshotHistory::readEntries() const {
    if (storeLeadsOut())
        return std::vector<Entry>{};
    auto entries = readLog(dir());
    if (!entries)
        return std::nullopt;
    return (*entries)->all();
}

void SnapshotHistory::save(const std::vector<Entry> &entries) const {
    SnapshotLog::write(dir() / "log.json", SnapshotLog::Entries(entries));
}

std::vector<std::string> SnapshotHistory::trackedFiles() const {
    return walkBook(root_).value_or(std::vector<std::string>{});
}

std::string SnapshotHistory::freshID(const SnapshotLog::Entries &entries,
                                     const std::function<std::string()> &draw) {
    std::set<std::string_view> taken;
    for (std::size_t index = 0; index < entries.size(); ++index)
        taken.insert(entries.id(index));
    std::string id;
    do {
        id = draw();
    } while (taken.count(id) != 0);
    return id;
}

// Runs `work` for every index below `count` on a few threads of the caller's
// own, joined before it returns; the first failure is passed on.
static void forEachIndex(std::size_t count, const std::function<void(std::size_t)> &work) {
    std::size_t threads = std::min<std::size_t>({4, std::thread::hardware_concurrency(), count});
    if (threads <= 1) {
        for (std::size_t i = 0; i < count; ++i)
            work(i);
        return;
    }
    std::atomic<std::size_t> next{0};
    std::mutex failureMutex;
    std::exception_ptr failure;
    auto worker = [&] {
        for (std::size_t i = next++; i < count; i = next++) {
            try {
                work(i);
            } catch (...) {
                std::lock_guard lock(failureMutex);
                if (!failure)
                    failure = std::current_exception();
                next = count;
            }
        }
    };
    std::vector<std::thread> pool;
    for (std::size_t t = 1; t < threads; ++t)
        pool.emplace_back(worker);
    worker();
    for (auto &thread : pool)
        thread.join();
    if (failure)
        std::rethrow_exception(failure);
}

// The digest of every file, storing each content the store lacks. A file
// that cannot be read has no digest and stays out of the version. Hashing a
// book's pictures is the whole cost of a commit, so files are hashed on a few
// threads at once; only contents not yet stored are read into memory.
static std::vector<std::optional<std::string>>
storeContents(const fs::path &root, const fs::path &objects,
              const std::vector<std::string> &paths) {
    std::vector<std::optional<std::string>> digests(paths.size());
    forEachIndex(paths.size(), [&](std::size_t i) {
        auto file = root / paths[i];
        // A file larger than any of its kind (a sparse one of gigabytes in a
        // received book, say) is not read: a restore could never read it
        // back either.
        const std::uint64_t largest = VersionFiles::largest(paths[i]);
        auto stamp = FileSystem::stamp(file);
        if (!stamp || static_cast<std::uint64_t>(stamp->size) > largest)
            return;
        std::string digest;
        try {
            digest = Hash::sha256HexOfFile(file);
        } catch (const std::system_error &) {
            return;
        }
        std::error_code error;
        if (fs::exists(objects / digest, error)) {
            digests[i] = std::move(digest);
            return;
        }
        // Read it whole now, and name it by what was read: the file may have
        // changed since it was hashed.
        auto bytes = FileSystem::readRegularFileStart(file, largest + 1);
        if (!bytes || bytes->size() > largest)
            return;
        digest = Hash::sha256Hex(*bytes);
        if (!fs::exists(objects / digest, error))
            FileSystem::writeAtomically(objects / digest, *bytes);
        digests[i] = std::move(digest);
    });
    return digests;
}

// A log that no longer decodes is kept under another name rather than
// replaced by one that has lost its versions. Returns that name.
static fs::path setAsideDamagedLog(const fs::path &dir) {
    auto damaged = dir / ("log.json.damaged-" + Hash::randomHex(8));
    fs::rename(dir / "log.json", damaged);
    return damaged;
}

std::optional<Version> SnapshotHistory::commit(const std::string &message) {
    // Never make the book folder itself: a folder that is gone must not come
    // back holding nothing but an empty version.
    std::error_code rootError;
    if (!fs::is_directory(root_, rootError)) {
        throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory),
                                root_.string());
    }
    refuseStoreLinkOut(root_);
    fs::create_directories(dir() / "objects");
    FileSystem::FileLock lock(dir() / "lock");

    auto paths = walkBook(root_);
    if (!paths)
        throw std::system_error(std::make_error_code(std::errc::permission_denied), root_.string());
    auto digests = storeContents(root_, dir() / "objects", *paths);
    std::map<std::string, std::string> files;
    for (std::size_t i = 0; i < paths->size(); ++i) {
        if (digests[i])
            files.emplace((*paths)[i], std::move(*digests[i]));
    }

    auto log = readLog(dir());
    if (!log) {
        damagedLog_ = setAsideDamagedLog(dir());
        log = std::make_shared<const SnapshotLog::Entries>();
    }
    const SnapshotLog::Entries &entries = **log;
    if (!entries.empty() && entries.entry(entries.size() - 1).files == files)
        return std::nullopt;

    auto id = freshID(entries, [] { return Hash::randomHex(8); });
    Entry entry{std::move(id), nowToTheMicrosecond(), message, std::move(files)};
    Version version{entry.id, entry.date, entry.message};
    // The log read is shared with every reader of it: the new one is a copy,
    // held as compactly.
    SnapshotLog::Entries next = entries;
    next.append(entry);
    SnapshotLog::write(dir() / "log.json", std::move(next));
    return version;
}

std::vector<Version> SnapshotHistory::log(std::size_t limit) const {
    if (storeLeadsOut())
        return {};
    auto entries = readShared(dir());
    std::vector<Version> versions;
    for (std::size_t index = entries->size(); index > 0 && versions.size() < limit; --index)
        versions.push_back(Version{std::string(entries->id(index - 1)), entries->date(index - 1),
                                   std::string(entries->message(index - 1))});
    return versions;
}

// The log came with the book: a version it lists with a path that is no file
// of a book is refused whole.
static void refuseStrangePaths(const SnapshotHistory::Entry &entry) {
    for (const auto &[path, digest] : entry.files)
        if (!VersionFiles::isBookPath(path))
            throw VersionFiles::notABookPath(entry.id, path);
}

std::map<std::string, std::string> SnapshotHistory::contents(const std::string &versionID) const {
    if (storeLeadsOut())
        return {};
    auto entries = readShared(dir());
    auto index = entries->find(versionID);
    if (!index)
        return {};
    Entry entry = entries->entry(*index);
    refuseStrangePaths(entry);
    return std::move(entry.files);
}

fs::path SnapshotHistory::privateFolder() const { return dir() / "writing"; }

fs::path SnapshotHistory::makePrivateFolder() const {
    refuseStoreLinkOut(root_);
    fs::create_directories(privateFolder());
    return privateFolder();
}

// The entry with the id, its texts copied out.
static std::optional<SnapshotHistory::Entry> findEntry(const SnapshotLog::Entries &entries,
                                                       const std::string &id) {
    if (auto index = entries.find(id))
        return entries.entry(*index);
    return std::nullopt;
}

std::unique_ptr<BookSource> SnapshotHistory::source(const std::string &versionID) const {
    auto entries =
        storeLeadsOut() ? std::make_shared<const SnapshotLog::Entries>() : readShared(dir());
    auto entry = findEntry(*entries, versionID);
    if (!entry)
        return std::make_unique<Source>(dir(), versionID, std::map<std::string, std::string>{});
    refuseStrangePaths(*entry);
    return std::make_unique<Source>(dir(), versionID, std::move(entry->files));
}

// The size of a stored object, when it is a regular file.
static std::optional<std::uint64_t> objectSize(const fs::path &dir, const std::string &digest) {
    if (!Hash::isSHA256Hex(digest))
        return std::nullopt;
    auto stamp = FileSystem::stamp(dir / "objects" / digest);
    if (!stamp)
        return std::nullopt;
    return static_cast<std::uint64_t>(stamp->size);
}

// The bytes of an object, only when they are no more than `largest` and
// still have the digest they are stored under.
static std::optional<std::string> readObject(const fs::path &dir, const std::string &digest,
                                             std::uint64_t largest) {
    if (!Hash::isSHA256Hex(digest))
        return std::nullopt;
    auto bytes = FileSystem::readRegularFileStart(dir / "objects" / digest, largest + 1);
    if (!bytes || bytes->size() > largest || Hash::sha256Hex(*bytes) != digest)
        return std::nullopt;
    return bytes;
}

std::optional<std::string> SnapshotHistory::Source::data(const std::string &path) const {
    auto found = files_.find(path);
    if (found == files_.end())
        return std::nullopt;
    std::optional<std::uint64_t> size = objectSize(dir_, found->second);
    if (!size)
        return std::nullopt;
    if (*size > VersionFiles::largest(path))
        throw VersionFiles::tooLarge(id_, path, *size);
    // The book files, each and together, told by their sizes before the
    // first is read: one larger than any is named as such.
    if (VersionFiles::isBookFile(path) && !bookWeighed_) {
        std::uint64_t total = 0;
        for (const auto &[file, digest] : files_) {
            if (!VersionFiles::isBookFile(file))
                continue;
            std::uint64_t each = objectSize(dir_, digest).value_or(0);
            if (each > VersionFiles::largest(file))
                throw VersionFiles::tooLarge(id_, file, each);
            total += each;
        }
        if (total > VersionFiles::largestBook)
            throw VersionFiles::bookTooLarge(id_);
        bookWeighed_ = true;
    }
    return readObject(dir_, found->second, VersionFiles::largest(path));
}

std::vector<std::string> SnapshotHistory::Source::list(const std::string &path) const {
    std::string prefix = path.empty() || path == "." ? "" : path + "/";
    std::vector<std::string> names;
    for (auto it = files_.lower_bound(prefix); it != files_.end(); ++it) {
        std::string_view file = it->first;
        if (file.compare(0, prefix.size(), prefix) != 0)
            break;
        auto rest = file.substr(prefix.size());
        if (rest.find('/') == std::string_view::npos)
            names.emplace_back(rest);
    }
    return names;
}

static CommandError damaged(const std::string &id, const std::string &path) {
    return CommandError("Version " + id + " cannot be restored: its copy of " + path +
                        " is damaged.");
}

// Checks a version before anything is written: every path must be one the
// book could have tracked, every digest well formed, every stored copy whole,
// and no folder on the way to a file may be a link out of the book.
static void checkRestorable(const fs::path &root, const fs::path &dir,
                            const SnapshotHistory::Entry &target,
                            const SnapshotHistory::Entry &newest) {
    refuseStrangePaths(newest);
    refuseStrangePaths(target);
    for (const auto &[path, digest] : newest.files) {
        if (!isTrackablePath(path))
            throw damaged(target.id, path);
        // A recovery that puts the restore back reads each file it replaces
        // or removes: none larger than any of its kind.
        auto kept = target.files.find(path);
        std::optional<std::uint64_t> size = objectSize(dir, digest);
        if ((kept == target.files.end() || kept->second != digest) && size &&
            *size > VersionFiles::largest(path))
            throw VersionFiles::tooLarge(newest.id, path, *size);
    }
    std::set<std::string> verified;
    std::uint64_t pictures = 0;
    for (const auto &[path, digest] : target.files) {
        if (!isTrackablePath(path) || !Hash::isSHA256Hex(digest))
            throw damaged(target.id, path);
        for (auto folder = fs::path(path).parent_path(); !folder.empty();
             folder = folder.parent_path()) {
            std::error_code error;
            if (fs::is_symlink(fs::symlink_status(root / folder, error))) {
                throw CommandError("Version " + target.id +
                                   " cannot be restored: " + folder.string() + " is a link.");
            }
        }
        // Each is read whole to be written: none larger than its kind.
        std::optional<std::uint64_t> size = objectSize(dir, digest);
        if (size && *size > VersionFiles::largest(path))
            throw VersionFiles::tooLarge(target.id, path, *size);
        // Nor pictures larger together than any book's.
        if (size && !VersionFiles::isBookFile(path))
            pictures += *size;
        if (pictures > VersionFiles::largestPictures)
            throw VersionFiles::picturesTooLarge(target.id);
        if (verified.count(digest) != 0)
            continue;
        try {
            if (Hash::sha256HexOfFile(dir / "objects" / digest) != digest)
                throw damaged(target.id, path);
        } catch (const std::system_error &) {
            throw damaged(target.id, path);
        }
        verified.insert(digest);
    }
}

void SnapshotHistory::restoreFiles(const std::string &versionID,
                                   const std::optional<std::string> &base) {
    refuseStoreLinkOut(root_);
    auto entries = std::make_shared<const SnapshotLog::Entries>();
    std::optional<FileSystem::FileLock> lock;
    std::error_code error;
    if (fs::is_directory(dir(), error)) {
        lock.emplace(dir() / "lock");
        entries = readShared(dir());
    }
    auto target = findEntry(*entries, versionID);
    if (!target)
        throw CommandError("No version " + versionID + ".");
    std::optional<Entry> newest;
    if (base)
        newest = findEntry(*entries, *base);
    if (!newest)
        newest = entries->entry(entries->size() - 1);
    checkRestorable(root_, dir(), *target, *newest);

    // Only what the history itself put in the folder goes: a file copied in
    // by hand and never committed stays.
    for (const auto &[path, digest] : newest->files) {
        if (target->files.count(path) != 0 ||
            BookPaths::linkOut(root_, fs::path(path).parent_path()))
            continue;
        auto file = root_ / path;
        auto status = fs::symlink_status(file, error);
        if (error || fs::is_directory(status))
            continue;
        CrashPoint::reached();
        fs::remove(file, error);
    }
    // The temporary files go where no version looks.
    auto temporaries = makePrivateFolder();
    for (const auto &[path, digest] : target->files) {
        auto file = root_ / path;
        fs::create_directories(file.parent_path());
        auto bytes = readObject(dir(), digest, VersionFiles::largest(path));
        if (!bytes)
            throw damaged(target->id, path);
        FileSystem::writeAtomically(file, *bytes, FileSystem::Durability::cached, temporaries);
    }
}

} // namespace plumet
