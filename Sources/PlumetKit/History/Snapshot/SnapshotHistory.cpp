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
// absent when it does not decode. One that is there and cannot be read
// throws CommandError: taken for none, its versions would go unlisted and
// the next version's log would replace it.
static std::optional<std::shared_ptr<const SnapshotLog::Entries>> readLog(const fs::path &dir) {
    auto result = SnapshotLog::read(dir / "log.json");
    switch (result.status) {
    case SnapshotLog::ReadResult::Status::missing:
        return std::make_shared<const SnapshotLog::Entries>();
    case SnapshotLog::ReadResult::Status::unreadable:
        throw CommandError("Cannot read the versions of the book " + dir.parent_path().string() +
                           ": its log " + (dir / "log.json").string() + " cannot be read (" +
                           result.reason + ").");
    case SnapshotLog::ReadResult::Status::damaged:
        return std::nullopt;
    case SnapshotLog::ReadResult::Status::read:
        break;
    }
    return result.entries;
}

// The log as stored, shared and not copied; empty when missing or damaged,
// and throws when it cannot be read.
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

// How a file was read for a version.
struct FileRead {
    enum class Outcome {
        read,         // whole, while it did not change
        unrecordable, // gone, no regular file, unreadable or larger than any of its kind
        changing,     // it changed under every reading
    };
    Outcome outcome = Outcome::unrecordable;
    std::string digest;
    FileStamp stamp; // the stamp it had while it was read
};

// Reads a file for a version: its digest, taken while the file did not
// change, with its contents stored under it in `objects` (when given) where
// the store lacks them. A file that changes while it is read, rewritten in
// place by an editor, a download or a copy, is read again, a few times at
// most: no version holds a file in part. Only contents the store lacks are
// read into memory.
static std::function<void(const std::string &path)> &afterReading() {
    static std::function<void(const std::string &path)> hook;
    return hook;
}

void SnapshotHistory::setAfterReadingHook(std::function<void(const std::string &path)> hook) {
    afterReading() = std::move(hook);
}

static FileRead readSteadily(const fs::path &root, const std::string &path, std::uint64_t largest,
                             const std::optional<fs::path> &objects) {
    const fs::path file = root / path;
    constexpr int tries = 3;
    for (int attempt = 0; attempt < tries; ++attempt) {
        std::optional<FileStamp> before = FileSystem::stamp(file);
        if (!before || static_cast<std::uint64_t>(before->size) > largest)
            return {};
        std::string digest;
        try {
            digest = Hash::sha256HexOfFile(file);
        } catch (const std::system_error &) {
            return {};
        }
        if (afterReading())
            afterReading()(path);
        if (FileSystem::stamp(file) != before)
            continue;
        std::error_code error;
        if (!objects || fs::exists(*objects / digest, error))
            return {FileRead::Outcome::read, std::move(digest), *before};
        FileStamp opened{};
        auto bytes = FileSystem::readRegularFileStart(file, largest + 1, &opened);
        if (!bytes)
            return {};
        if (afterReading())
            afterReading()(path);
        if (opened != *before || FileSystem::stamp(file) != before ||
            Hash::sha256Hex(*bytes) != digest)
            continue;
        if (!fs::exists(*objects / digest, error))
            FileSystem::writeAtomically(*objects / digest, *bytes);
        return {FileRead::Outcome::read, std::move(digest), *before};
    }
    return {FileRead::Outcome::changing, {}, {}};
}

// How long a picture must have held still before its stamp is looked at
// again: a copy or a save in place writes on within far less than this once
// it has emptied or begun a file. The book's own files, small and written
// whole by their writers, are not waited for.
static constexpr long long quietTime = 200'000'000; // nanoseconds

// Waits until every picture that `reads` holds was last written `quietTime`
// ago, and never longer than that (a file dated ahead of the clock, that
// long).
static void waitForQuiet(const std::vector<std::string> &paths,
                         const std::vector<FileRead> &reads) {
    long long latest = 0;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (reads[i].outcome == FileRead::Outcome::read && !VersionFiles::isBookFile(paths[i]))
            latest = std::max({latest, reads[i].stamp.modified, reads[i].stamp.changed});
    }
    const long long now = FileSystem::stampClock();
    if (latest <= now - quietTime)
        return;
    std::this_thread::sleep_for(
        std::chrono::nanoseconds(latest > now ? quietTime : latest + quietTime - now));
}

std::optional<std::string> SnapshotHistory::knownDigest(const std::string &path,
                                                        const FileStamp &stamp) const {
    std::lock_guard lock(knownMutex_);
    auto found = known_.find(path);
    if (found == known_.end() || found->second.stamp != stamp)
        return std::nullopt;
    return found->second.digest;
}

// Only a stamp that had settled before the file was read proves what it
// holds: a file written again within its file system's time step may keep
// it. The book's own files are always read, whatever their stamps.
void SnapshotHistory::remember(const std::string &path, const FileStamp &stamp,
                               const std::string &digest, long long readAt) const {
    if (VersionFiles::isBookFile(path) || !FileSystem::settledBefore(stamp, readAt))
        return;
    std::lock_guard lock(knownMutex_);
    known_.insert_or_assign(path, Known{stamp, digest});
}

// Hashing a book's pictures is the whole cost of a commit, so files are
// hashed on a few threads at once, and a picture whose stamp is the one it
// had when this history last read it is not read again.
//
// A file rewritten in place (an editor without a temporary file, a copy, a
// download) is empty or half written for a while, and may hold still for
// the moment it is read. Every file must therefore still have, once all are
// read and a picture written just before has held still a little longer
// (`quietTime`), the stamp it had while it was read; one that changed since
// is read again, and one that keeps changing is left for the next version.
std::vector<std::optional<std::string>>
SnapshotHistory::storeContents(const std::vector<std::string> &paths,
                               const std::map<std::string, std::string> &newest) const {
    const fs::path objects = dir() / "objects";
    // Taken before any stamp: a stamp proves what its file holds once the
    // file was last written a time step before this.
    const long long readAt = FileSystem::stampClock();
    std::vector<FileRead> reads(paths.size());
    auto readOne = [&](std::size_t i) {
        const std::string &path = paths[i];
        auto file = root_ / path;
        std::error_code error;
        if (!VersionFiles::isBookFile(path)) {
            std::optional<FileStamp> stamp = FileSystem::stamp(file);
            std::optional<std::string> known = stamp ? knownDigest(path, *stamp) : std::nullopt;
            if (known && fs::exists(objects / *known, error)) {
                reads[i] = {FileRead::Outcome::read, std::move(*known), *stamp};
                return;
            }
        }
        // A file larger than any of its kind (a sparse one of gigabytes in a
        // received book, say) is not read: a restore could never read it
        // back either.
        reads[i] = readSteadily(root_, path, VersionFiles::largest(path), objects);
    };
    forEachIndex(paths.size(), readOne);
    constexpr int rounds = 3;
    for (int round = 1;; ++round) {
        waitForQuiet(paths, reads);
        if (afterReading())
            afterReading()("");
        std::vector<std::size_t> changed;
        for (std::size_t i = 0; i < paths.size(); ++i) {
            if (reads[i].outcome == FileRead::Outcome::read &&
                FileSystem::stamp(root_ / paths[i]) != reads[i].stamp)
                changed.push_back(i);
        }
        if (changed.empty())
            break;
        for (std::size_t i : changed)
            reads[i].outcome = FileRead::Outcome::changing;
        if (round == rounds)
            break;
        forEachIndex(changed.size(), [&](std::size_t n) { readOne(changed[n]); });
    }

    std::vector<std::optional<std::string>> digests(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        FileRead &read = reads[i];
        // No picture is empty: an empty file where the newest version has a
        // picture is a copy in place that has only begun (a copy of a large
        // file may take longer than any wait to write its first bytes).
        if (read.outcome == FileRead::Outcome::read && read.stamp.size == 0 &&
            !VersionFiles::isBookFile(paths[i]) && newest.contains(paths[i]))
            read.outcome = FileRead::Outcome::changing;
        switch (read.outcome) {
        case FileRead::Outcome::read:
            remember(paths[i], read.stamp, read.digest, readAt);
            digests[i] = std::move(read.digest);
            break;
        case FileRead::Outcome::unrecordable:
            break;
        case FileRead::Outcome::changing:
            // Left for the next version, as the newest one holds it.
            if (auto kept = newest.find(paths[i]); kept != newest.end())
                digests[i] = kept->second;
            break;
        }
    }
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
    auto log = readLog(dir());
    if (!log) {
        damagedLog_ = setAsideDamagedLog(dir());
        log = std::make_shared<const SnapshotLog::Entries>();
    }
    const SnapshotLog::Entries &entries = **log;
    std::map<std::string, std::string> newest;
    if (!entries.empty())
        newest = entries.entry(entries.size() - 1).files;

    auto digests = storeContents(*paths, newest);
    std::map<std::string, std::string> files;
    for (std::size_t i = 0; i < paths->size(); ++i) {
        if (digests[i])
            files.emplace((*paths)[i], std::move(*digests[i]));
    }
    // A file of the newest version is gone only when the folder shows it
    // gone: one the walk could not reach (in a folder this user may not
    // open) or could not record is kept as the newest version has it.
    for (const auto &[path, digest] : newest)
        if (!files.contains(path) && !VersionFiles::shownGone(root_, path))
            files.emplace(path, digest);
    if (!entries.empty() && newest == files)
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

bool SnapshotHistory::mayHaveChanges() const {
    try {
        if (storeLeadsOut())
            return true;
        auto log = readLog(dir());
        if (!log || (*log)->empty())
            return true;
        const SnapshotLog::Entries &entries = **log;
        const std::map<std::string, std::string> newest = entries.entry(entries.size() - 1).files;
        auto paths = walkBook(root_);
        if (!paths)
            return true;
        const long long readAt = FileSystem::stampClock();
        std::atomic<bool> changed{false};
        forEachIndex(paths->size(), [&](std::size_t i) {
            if (changed)
                return;
            const std::string &path = (*paths)[i];
            const std::uint64_t largest = VersionFiles::largest(path);
            auto found = newest.find(path);
            std::optional<FileStamp> stamp = FileSystem::stamp(root_ / path);
            // What a commit cannot record it leaves as the newest version
            // has it: a change only when the folder shows it gone.
            if (!stamp || static_cast<std::uint64_t>(stamp->size) > largest) {
                if (found != newest.end() && VersionFiles::shownGone(root_, path))
                    changed = true;
                return;
            }
            if (found == newest.end()) {
                changed = true;
                return;
            }
            std::optional<std::string> digest;
            if (!VersionFiles::isBookFile(path))
                digest = knownDigest(path, *stamp);
            if (!digest) {
                FileRead read = readSteadily(root_, path, largest, std::nullopt);
                if (read.outcome == FileRead::Outcome::unrecordable &&
                    !VersionFiles::shownGone(root_, path))
                    return;
                if (read.outcome != FileRead::Outcome::read) {
                    changed = true;
                    return;
                }
                remember(path, read.stamp, read.digest, readAt);
                digest = std::move(read.digest);
            }
            if (*digest != found->second)
                changed = true;
        });
        if (changed)
            return true;
        // The newest version's files the walk did not find.
        for (const auto &[path, digest] : newest)
            if (!std::binary_search(paths->begin(), paths->end(), path) &&
                VersionFiles::shownGone(root_, path))
                return true;
        return false;
    } catch (const std::exception &) {
        // What cannot be told counts as a change: the commit then reports.
        return true;
    }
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

std::optional<Version> SnapshotHistory::readFirstVersion() const {
    if (storeLeadsOut())
        return std::nullopt;
    std::shared_ptr<const SnapshotLog::Entries> entries = readShared(dir());
    if (entries->size() == 0)
        return std::nullopt;
    return Version{std::string(entries->id(0)), entries->date(0), std::string(entries->message(0))};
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

std::vector<fs::path> SnapshotHistory::storeFolders() const {
    const fs::path store = folderName;
    return {store, store / "objects"};
}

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

// Whole megabytes, any part of one counted.
static std::string megabytes(std::uint64_t bytes) {
    return std::to_string((bytes >> 20) + ((bytes & 0xfffff) != 0)) + " MB";
}

// Why the store could not record what stands at `path` in the book folder,
// as a clause; absent when nothing is there or a file it records.
static std::optional<std::string> unrecordable(const fs::path &root, const std::string &path) {
    const fs::path file = root / path;
    FileSystem::Sighting there = FileSystem::sight(file);
    if (there.unseen())
        return "it cannot be looked at: " + there.why();
    if (there.absent())
        return std::nullopt;
    std::error_code error;
    fs::file_status status = fs::symlink_status(file, error);
    if (fs::is_symlink(status))
        return "it is a link";
    if (fs::is_directory(status))
        return "a folder stands in its place";
    if (!fs::is_regular_file(status))
        return "it is no file but a FIFO, a device or a socket";
    const std::uint64_t largest = VersionFiles::largest(path);
    std::uintmax_t size = fs::file_size(file, error);
    if (!error && size > largest)
        return "it is " + megabytes(size) + ", and no " +
               std::string(VersionFiles::isBookFile(path) ? "book file" : "picture") +
               " may be larger than " + megabytes(largest);
    if (error || !FileSystem::readRegularFileStart(file, 1))
        return "it cannot be read";
    return std::nullopt;
}

// Going back writes every file of the target version and removes those of
// `newest` it lacks: a file at any of those paths that the store cannot
// record is in no version, and would be lost. The step is refused before
// anything is written. A path behind a link out of the book is neither
// written nor removed.
static void refuseLosing(const fs::path &root, const SnapshotHistory::Entry &target,
                         const SnapshotHistory::Entry &newest) {
    std::set<std::string> paths;
    for (const auto &[path, digest] : target.files)
        paths.insert(path);
    for (const auto &[path, digest] : newest.files)
        paths.insert(path);
    for (const std::string &path : paths) {
        if (!isTrackablePath(path) || BookPaths::linkOut(root, fs::path(path).parent_path()))
            continue;
        if (auto why = unrecordable(root, path))
            throw CommandError("Nothing was changed: " + VersionFiles::quoted(path) +
                               " in the book folder would be written over or removed, and the "
                               "book's history cannot keep it (" +
                               *why + "). Move it out of the book folder, then try again.");
    }
}

void SnapshotHistory::refuseLosingFiles(const std::string &versionID,
                                        const std::optional<std::string> &base) const {
    if (storeLeadsOut())
        return;
    auto entries = readShared(dir());
    auto target = findEntry(*entries, versionID);
    std::optional<Entry> newest;
    if (base)
        newest = findEntry(*entries, *base);
    if (!newest && !entries->empty())
        newest = entries->entry(entries->size() - 1);
    // A version the log lacks is refused by the restore itself.
    if (!target || !newest)
        return;
    refuseLosing(root_, *target, *newest);
}

BookHistory::RecordRestore
SnapshotHistory::restoreFiles(const std::string &versionID, const std::optional<std::string> &base,
                              const std::function<void()> &beforeWriting) {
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
    refuseLosing(root_, *target, *newest);
    // Every file of the version is written, changed or not.
    if (beforeWriting)
        beforeWriting();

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
    return [this](const std::string &message) { return commit(message); };
}

} // namespace plumet
