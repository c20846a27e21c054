#include "History/Git/GitHistory.hpp"

#include "Base/ReceivedLimits.hpp"
#include "Base/Unicode.hpp"
#include "History/Git/FolderScan.hpp"
#include "History/Git/GitBlobReader.hpp"
#include "History/Git/GitImportStream.hpp"
#include "History/Git/GitIndexFile.hpp"
#include "History/Git/GitMessage.hpp"
#include "History/Git/GitRefs.hpp"
#include "History/Git/GitUpkeep.hpp"
#include "History/Git/Received/GitSettings.hpp"
#include "History/Git/Received/ReceivedRepository.hpp"
#include "Model/CommandError.hpp"
#include "Platform/CrashPoint.hpp"
#include "Platform/FileSystem.hpp"
#include "Platform/Hash.hpp"
#include "Storage/BookIO.hpp"
#include "Storage/BookIOError.hpp"
#include "Storage/BookPaths.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <future>
#include <system_error>

namespace plumet {

namespace fs = std::filesystem;

GitHistory::GitHistory(fs::path root, std::string git)
    : root_(std::move(root)), program_(std::move(git), root_) {}

std::string GitHistory::run(const std::vector<std::string> &args, bool allowFail) const {
    if (allowFail)
        return program_.run(args).output;
    return program_.output(args);
}

std::string GitHistory::runWithInput(const std::vector<std::string> &args, const std::string &input,
                                     bool allowFail) const {
    if (allowFail)
        return program_.run(args, input).output;
    return program_.output(args, input);
}

void GitHistory::ensureRepo() const {
    std::error_code error;
    if (fs::exists(fs::symlink_status(root_ / ".git", error)))
        return;
    program_.output({"init", "-q", "-b", "main"});
}

void GitHistory::checkReady() const {
    auto lock = root_ / ".git" / "index.lock";
    std::error_code error;
    if (!fs::exists(fs::symlink_status(lock, error)))
        return;
    throw CommandError("The book's version history is locked: git's lock file " + lock.string() +
                       " is in place. A git program may be working on the book, or one was "
                       "stopped half way. When no git program is running on it, delete that "
                       "file and try again.");
}

void GitHistory::checkRepository() const {
    ReceivedRepository::judge(root_, privateFolder(), git());
}

fs::path GitHistory::privateFolder() const { return root_ / ".git" / "plumet-writing"; }

fs::path GitHistory::makePrivateFolder() const {
    ensureRepo();
    // Only the last step is made: a ".git" that is gone is git's to make.
    auto folder = privateFolder();
    fs::create_directory(folder);
    return folder;
}

fs::path GitHistory::recordFile() const { return root_ / ".git" / "plumet-record"; }

// --- Listing versions ----------------------------------------------------------

static std::vector<std::string_view> splitAt(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        auto end = std::min(text.find(separator, start), text.size());
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

static std::optional<Version> parseLogLine(std::string_view line) {
    auto parts = splitAt(line, '\x1f');
    if (parts.size() < 3)
        return std::nullopt;
    std::string_view seconds = parts[1];
    long long value = 0;
    auto [end, error] = std::from_chars(seconds.data(), seconds.data() + seconds.size(), value);
    if (error != std::errc() || end != seconds.data() + seconds.size() ||
        !isVersionDate(double(value)))
        return std::nullopt;
    return Version{std::string(parts[0]),
                   std::chrono::system_clock::time_point(std::chrono::seconds(value)),
                   std::string(parts[2])};
}

// Whether git's log lists a version with this subject as it stands: one
// line of UTF-8 without control characters (the log's own separators among
// them).
static bool listsAsItStands(const std::string &subject) {
    return Unicode::isValidUTF8(subject) &&
           std::none_of(subject.begin(), subject.end(),
                        [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

std::vector<Version> GitHistory::log(std::size_t limit) const {
    std::vector<Version> versions;
    if (limit == 0)
        return versions;
    std::optional<std::string> head = GitRefs::headID(root_ / ".git");
    // What lies below a commit never changes: versions listed once are
    // listed again while HEAD still names the newest of them.
    if (head && listed_ && listed_->versions.front().id == *head &&
        (listed_->whole || limit <= listed_->versions.size())) {
        auto count = std::min(limit, listed_->versions.size());
        return {listed_->versions.begin(),
                listed_->versions.begin() + static_cast<std::ptrdiff_t>(count)};
    }
    if (limit == 1 && head) {
        const FolderRecord &kept = folderRecord();
        if (kept.head && kept.head->id == *head && listsAsItStands(kept.head->message))
            return {*kept.head};
    }
    // A subject of gigabytes, which a commit of a few kilobytes can hold,
    // is never taken in whole: the listing ends at the first version whose
    // line goes past what the versions asked for may take.
    constexpr std::size_t mostLines = ReceivedLimits::largestLog / ReceivedLimits::longestLogLine;
    const std::size_t most = std::min(limit, mostLines) * ReceivedLimits::longestLogLine;
    GitProgram::Result listing;
    try {
        listing = program_.run({"log", "-n", std::to_string(limit), "--no-decorate",
                                "--encoding=UTF-8", "--format=%H%x1f%ct%x1f%s"},
                               std::nullopt, most);
    } catch (const std::exception &) {
        return versions;
    }
    std::string &output = listing.output;
    // A line cut short is no version's (with no line feed at all, nothing
    // is left).
    if (listing.outputCut)
        output.resize(output.find_last_of('\n') + 1);
    if (!Unicode::isValidUTF8(output))
        return versions;
    std::size_t lines = 0;
    for (std::string_view line : splitAt(output, '\n')) {
        if (line.empty())
            continue;
        ++lines;
        if (auto version = parseLogLine(line))
            versions.push_back(std::move(*version));
    }
    // Kept only when HEAD did not move while git listed them.
    if (head && !versions.empty() && versions.front().id == *head) {
        listed_ = Listed{versions, lines < limit && !listing.outputCut};
        FolderRecord &kept = folderRecord();
        if (kept.head != versions.front()) {
            kept.head = versions.front();
            saveRecord();
        }
    }
    return versions;
}

std::optional<Version> GitHistory::firstVersion() const {
    // Only the first parents lead back: a history merged in later (the
    // author's own git may merge one) brings roots of its own, never this
    // book's first version.
    GitProgram::Result listing;
    try {
        listing =
            program_.run({"log", "--first-parent", "--max-parents=0", "-n", "1", "--no-decorate",
                          "--encoding=UTF-8", "--format=%H%x1f%ct%x1f%s", "HEAD"},
                         std::nullopt, ReceivedLimits::longestLogLine);
    } catch (const std::exception &) {
        return std::nullopt;
    }
    if (!listing.succeeded || listing.outputCut || !Unicode::isValidUTF8(listing.output))
        return std::nullopt;
    for (std::string_view line : splitAt(listing.output, '\n')) {
        if (!line.empty())
            return parseLogLine(line);
    }
    return std::nullopt;
}

void GitHistory::listCommitted(const Version &made, const std::optional<std::string> &parent) {
    // The new version's one parent is the one it was made on: its log is
    // that version's with it on top.
    if (!listed_ || !parent || listed_->versions.front().id != *parent) {
        listed_.reset();
        return;
    }
    listed_->versions.insert(listed_->versions.begin(), made);
    if (listed_->versions.size() > undoWindow) {
        listed_->versions.pop_back();
        listed_->whole = false;
    }
}

// A revision's tree as git lists it, every path judged; absent when git
// cannot list it (an unknown revision).
static std::optional<GitTree> listTree(const GitProgram &program, const std::string &rev) {
    if (!GitProgram::isSafeRevision(rev))
        return std::nullopt;
    try {
        return GitTree::list(program, rev);
    } catch (const VersionRefused &) {
        throw;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

std::unique_ptr<BookSource> GitHistory::source(const std::string &versionID) const {
    return std::make_unique<GitSource>(*this, versionID);
}

std::map<std::string, std::string> GitHistory::contents(const std::string &versionID) const {
    std::map<std::string, std::string> objects;
    const FolderRecord &kept = folderRecord();
    if (kept.newest == versionID) {
        for (const auto &[path, file] : kept.files)
            objects.emplace_hint(objects.end(), path, file.object);
        return objects;
    }
    if (std::optional<GitTree> tree = listTree(program_, versionID)) {
        for (auto &[path, entry] : tree->entries)
            if (entry.isFile())
                objects.emplace_hint(objects.end(), path, std::move(entry.object));
    }
    return objects;
}

std::vector<std::string> GitHistory::listAll(const std::string &rev) const {
    std::vector<std::string> paths;
    if (std::optional<GitTree> tree = listTree(program_, rev)) {
        for (const auto &[path, entry] : tree->entries)
            paths.push_back(path);
    }
    return paths;
}

// --- The record ------------------------------------------------------------------

// Which repository the record belongs to: its objects folder, as the file
// system numbers it. A copy, a clone or an unpacked zip has another.
static std::optional<std::string> storeOf(const fs::path &root) {
    std::optional<FileSystem::EntryLook> objects = FileSystem::look(root / ".git" / "objects");
    if (!objects || !objects->folder)
        return std::nullopt;
    return std::to_string(objects->stamp.device) + ":" + std::to_string(objects->stamp.inode);
}

FolderRecord &GitHistory::folderRecord() const {
    std::optional<std::string> store = storeOf(root_);
    std::optional<FileStamp> stamp = FileSystem::stamp(recordFile());
    if (record_ && store && record_->store == *store && stamp == recordStamp_)
        return *record_;
    record_ = FolderRecord{store.value_or(""), {}, {}, {}, {}};
    recordStamp_ = stamp;
    if (!store || !stamp)
        return *record_;
    std::optional<std::string> text =
        FileSystem::readRegularFileStart(recordFile(), FolderRecord::largest + 1);
    std::optional<FolderRecord> read = text ? FolderRecord::decode(*text) : std::nullopt;
    if (read && read->store == *store)
        record_ = std::move(*read);
    return *record_;
}

void GitHistory::saveRecord() const {
    if (!record_ || record_->store.empty())
        return;
    // Only a help: a record that cannot be written leaves the next step to
    // read the folder and ask git.
    try {
        FileSystem::ReplacementFile file(recordFile(),
                                         FileSystem::ReplacementFile::Target::regularFile);
        file.write(FolderRecord::encode(*record_));
        file.commit(FileSystem::Durability::cached);
        recordStamp_ = FileSystem::stamp(recordFile());
    } catch (const std::exception &) {
        recordStamp_.reset();
    }
}

GitHistory::Files GitHistory::newestFiles(const std::optional<std::string> &head) const {
    if (!head)
        return {};
    if (!GitProgram::isSafeRevision(*head))
        throw CommandError("No version " + *head + ".");
    FolderRecord &kept = folderRecord();
    if (kept.newest == head)
        return kept.files;
    if (const Files *known = knownFiles(*head)) {
        kept.newest = head;
        kept.files = *known;
        return *known;
    }
    Files files;
    // A newest version git cannot list makes no version on top of it.
    GitTree listed = GitTree::list(program_, *head);
    bool onlyFiles = listed.whole;
    for (auto &[path, entry] : listed.entries) {
        // Links and other repositories' versions are no files of a book:
        // the next version leaves them out, and they stay in the folder.
        if (entry.isFile() && entry.size)
            files.emplace(path, FolderRecord::File{entry.mode, entry.object, *entry.size});
        else
            onlyFiles = false;
    }
    if (onlyFiles)
        remember(*head, files);
    kept.newest = head;
    kept.files = files;
    return files;
}

const GitHistory::Files *GitHistory::knownFiles(const std::string &id) const {
    for (const auto &[known, files] : known_)
        if (known == id)
            return &files;
    return nullptr;
}

void GitHistory::remember(const std::string &id, const Files &files) const {
    // Only a full id names one version for good ("HEAD" and a branch move).
    if (!GitRefs::idOf(id + "\n") || knownFiles(id))
        return;
    constexpr std::size_t kept = 4;
    if (known_.size() == kept)
        known_.pop_front();
    known_.emplace_back(id, files);
}

// --- The folder now ------------------------------------------------------------

GitHistory::FolderNow GitHistory::folderNow(const GitSettings &settings, const Files &newest,
                                            const std::vector<std::string> &bookFiles,
                                            bool keepBytes) const {
    // Taken before any stamp: a stamp proves what its file holds once the
    // file was last written a time step before this.
    const long long readAt = FileSystem::stampClock();
    // git takes in a file it already keeps whatever its ignore rules say.
    std::vector<std::string> forced = bookFiles;
    for (const auto &[path, file] : newest)
        forced.push_back(path);
    std::map<std::string, ScannedFile> scanned = FolderScan::scan(root_, settings, forced);
    const FolderRecord &kept = folderRecord();
    const bool sha256 = settings.sha256();
    const bool fileMode = settings.flag("core.filemode", true);
    std::set<std::string> present;
    for (const auto &[path, file] : newest)
        present.insert(file.object);
    {
        std::lock_guard lock(storedMutex_);
        present.insert(stored_.begin(), stored_.end());
    }

    FolderNow now;
    for (const auto &[path, file] : scanned) {
        std::string mode = file.executable ? "100755" : "100644";
        if (!fileMode) {
            auto found = newest.find(path);
            mode = found == newest.end() ? "100644" : found->second.mode;
        }
        std::optional<std::string> object;
        if (auto found = kept.stamps.find(path);
            found != kept.stamps.end() && found->second.stamp == file.stamp)
            object = found->second.object;
        if (!object || (keepBytes && present.count(*object) == 0)) {
            FileStamp read{};
            std::optional<std::string> bytes = FileSystem::readRegularFileStart(
                root_ / path, VersionFiles::largest(path) + 1, &read);
            if (!bytes)
                throw CommandError("Cannot read the book's file " + VersionFiles::quoted(path) +
                                   " for its version.");
            // What was read is what the walk found, or the file changed
            // under the walk (and no version is made of half of it).
            if (read.device != file.stamp.device || read.inode != file.stamp.inode ||
                bytes->size() > VersionFiles::largest(path))
                throw CommandError("The book's file " + VersionFiles::quoted(path) +
                                   " changed while its version was being made. Try again.");
            object = Hash::gitObjectID("blob", *bytes, sha256);
            if (keepBytes && present.count(*object) == 0)
                now.bytes.emplace(*object, std::move(*bytes));
        }
        now.files.emplace(
            path, FolderRecord::File{mode, *object, static_cast<std::uint64_t>(file.stamp.size)});
        if (FileSystem::settledBefore(file.stamp, readAt))
            now.settled.emplace(path, FolderRecord::Stamped{file.stamp, *object});
    }
    return now;
}

bool GitHistory::mayHaveChanges() const {
    try {
        std::optional<std::string> head = GitRefs::headID(root_ / ".git");
        Files newest = newestFiles(head);
        FolderNow now = folderNow(GitSettings::read(root_), newest, {}, false);
        if (now.files != newest)
            return true;
        FolderRecord &kept = folderRecord();
        if (kept.stamps != now.settled) {
            kept.stamps = std::move(now.settled);
            saveRecord();
        }
        return false;
    } catch (const std::exception &) {
        // What cannot be told counts as a change: the commit then reports.
        return true;
    }
}

// --- Making a version ------------------------------------------------------------

// How blobs and versions are stored: in a pack of their own, as fast-import
// writes it, rather than unpacked into loose objects by one more process (the
// upkeep merges the packs once they pile up); stored without compression and
// without deltas against each other above a megabyte, for a book is mostly
// pictures, which neither shrinks, and trying makes taking in pictures
// several times slower. The upkeep compresses them later.
static const std::vector<std::string> importArguments = {
    "-c", "fastimport.unpackLimit=0", "-c",          "pack.compression=0",
    "-c", "core.bigFileThreshold=1m", "fast-import", "--quiet"};

// The author and committer of a version made now, with the local offset
// from UTC as git records it; a date the caller's environment gives git in
// its own raw form ("<seconds> <+hhmm>", with or without "@") is used instead.
static std::pair<std::string, std::time_t> signatureNow() {
    for (const char *name : {"GIT_COMMITTER_DATE", "GIT_AUTHOR_DATE"}) {
        const char *given = std::getenv(name);
        if (!given)
            continue;
        std::string_view date(given);
        if (date.starts_with('@'))
            date.remove_prefix(1);
        auto blank = date.find(' ');
        long long seconds = 0;
        std::string_view zone = blank == std::string_view::npos ? "" : date.substr(blank + 1);
        auto [end, error] =
            std::from_chars(date.data(), date.data() + std::min(blank, date.size()), seconds);
        bool zoneReads =
            zone.size() == 5 && (zone[0] == '+' || zone[0] == '-') &&
            std::all_of(zone.begin() + 1, zone.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (error == std::errc() && end == date.data() + std::min(blank, date.size()) &&
            zoneReads && isVersionDate(double(seconds)))
            return {std::to_string(seconds) + " " + std::string(zone),
                    static_cast<std::time_t>(seconds)};
    }
    std::time_t seconds = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    long offset = localtime_r(&seconds, &local) ? local.tm_gmtoff : 0;
    long minutes = (offset < 0 ? -offset : offset) / 60;
    std::string date = std::to_string(seconds);
    date += offset < 0 ? " -" : " +";
    for (long part : {minutes / 60, minutes % 60}) {
        if (part < 10)
            date += '0';
        date += std::to_string(part);
    }
    return {date, seconds};
}

std::optional<Version>
GitHistory::makeVersion(const std::string &message, const Files &files,
                        const std::map<std::string, std::string> &bytes,
                        std::map<std::string, FolderRecord::Stamped> settled) {
    const std::string cleaned = GitMessage::cleaned(message);
    std::optional<GitRefs::Head> head;
    std::string id;
    std::time_t seconds = 0;
    // A version another program makes between the look at HEAD and the new
    // version's is kept: git refuses to move the branch off it, and the new
    // version is made again on top of it, once.
    for (int attempt = 0;; ++attempt) {
        head = GitRefs::head(root_ / ".git");
        if (!head)
            throw CommandError("The book's git repository names its newest version (.git/HEAD) "
                               "in a way Talewick cannot read, so no version was made.");
        Files newest = newestFiles(head->id);
        FolderRecord &kept = folderRecord();
        if (files == newest && (head->id || files.empty())) {
            if (kept.stamps != settled) {
                kept.stamps = std::move(settled);
                saveRecord();
            }
            return std::nullopt;
        }
        GitImportStream stream;
        std::map<std::string, std::string> marks;
        for (const auto &[object, content] : bytes)
            marks.emplace(object, stream.addBlob(content));
        auto [date, when] = signatureNow();
        seconds = when;
        stream.commit(head->branch.value_or("HEAD"), head->id,
                      std::string(committerName) + " <" + committerEmail + "> " + date, cleaned);
        for (const auto &[path, file] : files) {
            auto mark = marks.find(file.object);
            stream.file(path, file.mode, mark == marks.end() ? file.object : mark->second);
        }
        GitProgram::Result result = program_.run(importArguments, stream.finish());
        if (result.succeeded) {
            id = result.output.substr(0, result.output.find('\n'));
            break;
        }
        if (attempt == 0 && GitRefs::head(root_ / ".git") != head)
            continue;
        throw CommandError("git fast-import: " +
                           (Unicode::isValidUTF8(result.errorOutput) ? result.errorOutput : ""));
    }
    if (!GitRefs::idOf(id + "\n"))
        throw CommandError("git fast-import: gave no version for the new one.\n");
    // The index holds the new version for the author's own git, with the
    // stamps its files had when they were read; the version is made whether
    // or not it can be written.
    std::vector<GitIndexFile::Entry> entries;
    for (const auto &[path, file] : files) {
        auto found = settled.find(path);
        std::optional<FileStamp> stamp;
        if (found != settled.end() && found->second.object == file.object)
            stamp = found->second.stamp;
        entries.push_back({path, file.mode, file.object, stamp});
    }
    try {
        GitIndexFile::write(root_ / ".git",
                            GitIndexFile::encode(std::move(entries), id.size() == 64));
    } catch (const std::exception &) {
    }

    Version made{id, std::chrono::system_clock::from_time_t(seconds), GitMessage::subject(cleaned)};
    listCommitted(made, head->id);
    // A subject the log does not list as it stands is listed as the log
    // lists it.
    if (!listsAsItStands(made.message)) {
        listed_.reset();
        std::vector<Version> newest = log(1);
        if (!newest.empty() && newest.front().id == id)
            made = newest.front();
    }
    remember(id, files);
    FolderRecord &kept = folderRecord();
    kept.newest = id;
    kept.head = made;
    kept.files = files;
    kept.stamps = std::move(settled);
    saveRecord();
    GitUpkeep::runIfDue(program_);
    return made;
}

std::optional<Version> GitHistory::commit(const std::string &message) {
    return commitBook(message, {});
}

std::optional<Version> GitHistory::commitBook(const std::string &message,
                                              const std::vector<std::string> &bookFiles) {
    ensureRepo();
    GitSettings settings = GitSettings::read(root_);
    Files newest = newestFiles(GitRefs::headID(root_ / ".git"));
    FolderNow now = folderNow(settings, newest, bookFiles, true);
    return makeVersion(message, now.files, now.bytes, std::move(now.settled));
}

void GitHistory::storeAhead(const std::vector<std::string> &files) const {
    if (files.empty())
        return;
    try {
        const bool sha256 = GitSettings::read(root_).sha256();
        GitImportStream stream;
        std::set<std::string> objects;
        for (const std::string &path : files) {
            if (!VersionFiles::isBookPath(path))
                continue;
            std::optional<std::string> bytes =
                FileSystem::readRegularFileStart(root_ / path, VersionFiles::largest(path) + 1);
            if (!bytes || bytes->size() > VersionFiles::largest(path))
                continue;
            if (objects.insert(Hash::gitObjectID("blob", *bytes, sha256)).second)
                stream.addBlob(*bytes);
        }
        if (objects.empty() || !program_.run(importArguments, stream.finish()).succeeded)
            return;
        std::lock_guard lock(storedMutex_);
        stored_.insert(objects.begin(), objects.end());
    } catch (const std::exception &) {
        // What cannot be stored now is stored by the version.
    }
}

void GitHistory::unstage() const {
    try {
        program_.run({"read-tree", "HEAD"});
    } catch (const std::exception &) {
    }
}

// --- Bringing a version back ---------------------------------------------------

void GitHistory::restoreFiles(const std::string &versionID,
                              const std::optional<std::string> &base) {
    restored_.reset();
    if (!GitProgram::isSafeRevision(versionID))
        throw CommandError("No version " + versionID + ".");
    // Both versions are listed, and judged, before the first file is
    // written.
    // Taken now: listing the newest version below may keep it in place of
    // this one.
    std::optional<Files> known;
    if (const Files *kept = knownFiles(versionID))
        known = *kept;
    std::future<GitTree> targetListing;
    if (!known)
        targetListing =
            std::async(std::launch::async, [&] { return GitTree::list(program_, versionID); });
    Files was;
    FolderNow folder;
    try {
        std::optional<std::string> head = GitRefs::headID(root_ / ".git");
        Files newest = newestFiles(head);
        was = base && base != head ? newestFiles(base) : newest;
        // What the folder holds now decides which files are written: those
        // that hold anything else than the version's bytes.
        folder = folderNow(GitSettings::read(root_), newest, {}, false);
    } catch (...) {
        if (targetListing.valid())
            targetListing.wait();
        throw;
    }
    Files files;
    if (known) {
        files = std::move(*known);
    } else {
        GitTree target = targetListing.get();
        for (const auto &[path, entry] : target.entries) {
            if (!entry.isFile())
                throw VersionFiles::notAFile(versionID, path, entry.mode);
            if (!entry.size)
                throw CommandError("git ls-tree: gave no size for " + VersionFiles::quoted(path) +
                                   ".\n");
            files.emplace(path, FolderRecord::File{entry.mode, entry.object, *entry.size});
        }
        if (target.whole)
            remember(versionID, files);
    }
    // No file is written, replaced or removed that is larger than any of
    // its kind: a recovery that puts the restore back reads each one.
    std::vector<std::string> writes, removals;
    for (const auto &[path, file] : was) {
        auto found = files.find(path);
        if (found == files.end())
            removals.push_back(path);
        if ((found == files.end() || found->second.object != file.object) &&
            file.size > VersionFiles::largest(path))
            throw VersionFiles::tooLarge(base.value_or("HEAD"), path, file.size);
    }
    std::set<std::string> objects;
    for (const auto &[path, file] : files) {
        auto found = folder.files.find(path);
        if (found != folder.files.end() && found->second.object == file.object &&
            found->second.mode == file.mode)
            continue;
        if (file.size > VersionFiles::largest(path))
            throw VersionFiles::tooLarge(versionID, path, file.size);
        writes.push_back(path);
        objects.insert(file.object);
    }

    // The version brought back must be a book that opens: its book files
    // are read with the files to write, and loaded before any is written.
    std::map<std::string, std::string> bookFiles;
    for (const auto &[path, file] : files) {
        if (BookIO::isReadFile(path)) {
            bookFiles.emplace(path, file.object);
            objects.insert(file.object);
        }
    }
    std::map<std::string, std::string> blobs = readBlobs(objects);
    BookIO::FileBytes book;
    for (const auto &[path, object] : bookFiles) {
        auto blob = blobs.find(object);
        book.emplace(path,
                     blob == blobs.end() ? std::nullopt : std::optional<std::string>(blob->second));
    }
    try {
        BookIO::load(book);
    } catch (const BookIOError &error) {
        throw VersionFiles::notABook(versionID, error.what());
    }
    for (const std::string &path : writes)
        if (blobs.count(files.at(path).object) == 0)
            throw CommandError("git cat-file: gave no contents for " + VersionFiles::quoted(path) +
                               ".\n");
    const fs::path temporary = makePrivateFolder();
    for (const std::string &path : writes) {
        const FolderRecord::File &file = files.at(path);
        fs::path inner = fs::path(path).parent_path();
        if (auto link = BookPaths::linkOnTheWay(root_, path))
            throw CommandError("The book's folder " + link->generic_string() +
                               " is a link: no file of a version is written through it.");
        if (!inner.empty())
            fs::create_directories(root_ / inner);
        CrashPoint::reached();
        FileSystem::ReplacementFile replacement(
            root_ / path, FileSystem::ReplacementFile::Target::asNamed, temporary);
        replacement.setPermissions(FileSystem::usualMode(file.mode == "100755" ? 0777 : 0666));
        replacement.write(blobs.at(file.object));
        replacement.commit(FileSystem::Durability::cached);
    }
    for (const std::string &path : removals) {
        // Nothing is deleted through a link out of the book.
        if (BookPaths::linkOnTheWay(root_, path))
            continue;
        std::error_code error;
        CrashPoint::reached();
        fs::remove(root_ / path, error);
    }
    std::vector<std::string> paths;
    for (const auto &[path, file] : files)
        paths.push_back(path);
    restored_ = std::move(paths);
}

std::map<std::string, std::string>
GitHistory::readBlobs(const std::set<std::string> &objects) const {
    // No blob larger than a file of any kind is taken in.
    const std::uint64_t largest =
        std::max(VersionFiles::largest("book.yaml"), VersionFiles::largest("images/picture.png"));
    std::vector<GitBlobReader::Request> requests;
    for (const std::string &object : objects)
        requests.push_back({object, largest});
    return GitBlobReader::readWhole(program_, requests);
}

std::optional<Version> GitHistory::commitRestored(const std::string &message) {
    // The folder as the restore left it, the version's files whatever the
    // ignore rules say: those it wrote are read again, for their stamps are
    // too new to prove what they hold.
    std::vector<std::string> restored = restored_.value_or(std::vector<std::string>{});
    restored_.reset();
    return commitBook(message, restored);
}

} // namespace plumet
