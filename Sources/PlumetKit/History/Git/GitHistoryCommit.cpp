// Making a version: what the folder holds of the files Talewick reads, the
// changes against the newest version, the commit of them and the branch
// moved to it.
#include "History/Git/GitHistory.hpp"

#include "Base/Unicode.hpp"
#include "History/Git/FolderScan.hpp"
#include "History/Git/GitBlobHash.hpp"
#include "History/Git/GitBlobReader.hpp"
#include "History/Git/GitImportRun.hpp"
#include "History/Git/GitImportStream.hpp"
#include "History/Git/GitLargeFilePointer.hpp"
#include "History/Git/GitMessage.hpp"
#include "History/Git/GitUpkeep.hpp"
#include "History/Git/Received/GitSettings.hpp"
#include "Model/CommandError.hpp"
#include "Platform/FileSystem.hpp"
#include "Platform/Process.hpp"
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

// --- The folder now -------------------------------------------------------------

// How many times a file that changes while it is read is read again before
// the version leaves it as the newest version has it.
static constexpr int readsOfAChangingFile = 3;

// Whether Talewick reads the file at `path` of the folder: neither it nor a
// folder on its way is another repository's version in the newest version,
// under which git records nothing either. A file where the newest version
// holds a link or a file larger than Talewick reads, or below a folder that
// took such an entry's place, is the author's, as `git add -A` records it:
// left out, it would be in no version.
static bool readsAt(const GitRepositoryState &repository, const std::string &path) {
    auto isRepository = [&](const std::string &at) {
        auto found = repository.files.find(at);
        return found != repository.files.end() && found->second.mode == "160000";
    };
    if (isRepository(path))
        return false;
    for (std::size_t slash = path.find('/'); slash != std::string::npos;
         slash = path.find('/', slash + 1))
        if (isRepository(path.substr(0, slash)))
            return false;
    return true;
}

// The file at `path` hashed as git stores it, in one pass over its chunks,
// while nothing writes it: one that changes during each attempt is
// `changed`. A file last written in the clock's present step may be written
// again within it, which leaves its times as they are: it is hashed a second
// time, and counts only when both agree.
static GitBlobHash::File hashSteadily(const fs::path &path, std::uint64_t largest, bool sha256) {
    using Fault = GitBlobHash::File::Fault;
    GitBlobHash::File hashed;
    for (int attempt = 0; attempt < readsOfAChangingFile; ++attempt) {
        const long long started = FileSystem::stampClock();
        hashed = GitBlobHash::ofFile(path, largest, sha256);
        if (hashed.fault == Fault::changed)
            continue;
        if (hashed.fault != Fault::none ||
            std::max(hashed.stamp.modified, hashed.stamp.changed) < started)
            return hashed;
        GitBlobHash::File again = GitBlobHash::ofFile(path, largest, sha256, hashed.stamp);
        if (again.fault == Fault::none && again.id == hashed.id)
            return hashed;
    }
    hashed.fault = Fault::changed;
    return hashed;
}

GitHistory::FolderNow GitHistory::folderNow(const GitSettings &settings,
                                            const GitRepositoryState &repository,
                                            const std::vector<std::string> &bookFiles,
                                            bool keepBytes, const StoredAhead &stored) const {
    // Taken before any stamp: a stamp proves what its file holds once the
    // file was last written a time step before this.
    const long long readAt = FileSystem::stampClock();
    const Files &newest = repository.files;
    // git takes in a file it already keeps whatever its ignore rules say.
    std::vector<std::string> forced = bookFiles;
    for (const auto &[path, file] : newest)
        if (GitRepositoryState::isRead(path, file))
            forced.push_back(path);
    std::map<std::string, ScannedFile> scanned = FolderScan::scan(root_, settings, forced);
    const bool sha256 = settings.sha256();
    const bool fileMode = settings.flag("core.filemode", true);
    std::set<std::string> present;
    for (const auto &[path, file] : newest)
        present.insert(file.object);
    present.insert(stored.begin(), stored.end());

    const std::set<std::string> ofTheBook(bookFiles.begin(), bookFiles.end());

    FolderNow now;
    // Files read now whose newest version's blob is small enough to be a
    // large-file pointer.
    std::vector<PointerCandidate> mayBePointers;
    for (const auto &[path, file] : scanned) {
        if (!readsAt(repository, path))
            continue;
        auto inNewest = newest.find(path);
        std::string mode = file.executable ? "100755" : "100644";
        // Without modes on the disk, a file keeps the newest version's; one
        // that takes a link's place is a plain file.
        if (!fileMode)
            mode = inNewest == newest.end() || !inNewest->second.isFile() ? "100644"
                                                                          : inNewest->second.mode;
        // Unchanged since the author's git, or the last version, looked at
        // it, as git's index tells: the newest version's blob, unread. The
        // book's own files are small, and a same-size edit whose time was put
        // back must show on any file system: they are always read.
        if (inNewest != newest.end() && !VersionFiles::isBookFile(path) &&
            repository.lost.count(path) == 0) {
            const GitIndexFile::Entry *entry = repository.entry(path);
            if (entry && entry->object == inNewest->second.object &&
                GitIndexFile::vouchesFor(*entry, file.stamp, repository.index->modified)) {
                now.files.emplace(path, FolderNow::File{mode, inNewest->second.object,
                                                        inNewest->second.size, std::nullopt});
                continue;
            }
        }
        // Read only while nothing writes it: one that changes each time is
        // left for the next version, never recorded in part.
        using Fault = GitBlobHash::File::Fault;
        GitBlobHash::File hashed = hashSteadily(root_ / path, VersionFiles::largest(path), sha256);
        if (hashed.fault == Fault::changed) {
            now.unsteady.insert(path);
            continue;
        }
        // Grown past what Talewick reads since the walk: passed over.
        if (hashed.fault == Fault::tooLarge)
            continue;
        // No picture is empty: an empty file where the newest version holds
        // a picture is a copy in place that has only begun (a copy truncates
        // first, and an empty file reads at once, so no stamp shows it
        // changing). It is left for the next version.
        if (hashed.fault == Fault::none && hashed.stamp.size == 0 &&
            !VersionFiles::isBookFile(path) && inNewest != newest.end() &&
            GitRepositoryState::isRead(path, inNewest->second) &&
            inNewest->second.object != hashed.id) {
            now.unsteady.insert(path);
            continue;
        }
        if (hashed.fault != Fault::none) {
            // Gone since the walk: the folder lacks it.
            FileSystem::Sighting there = FileSystem::sight(root_ / path);
            if (there.absent())
                continue;
            // A text of the book's own, just saved, is what the version is
            // for: without it the version would claim an edit it lacks.
            if (ofTheBook.count(path) != 0 && VersionFiles::isBookFile(path))
                throw CommandError("Cannot read the book's file " + VersionFiles::quoted(path) +
                                   " for its version.");
            // One this user may not read, or that the file system fails to
            // give, holds what Talewick cannot know: the new version keeps
            // what the newest held there, and no step writes over it.
            int error = hashed.fault == Fault::unreadable ? hashed.error : there.error;
            now.unread.emplace(path, error != 0 ? "cannot be read (" +
                                                      std::generic_category().message(error) + ")"
                                                : "changed as Talewick read it");
            continue;
        }
        std::optional<FileStamp> settled;
        if (FileSystem::settledBefore(hashed.stamp, readAt))
            settled = hashed.stamp;
        auto size = static_cast<std::uint64_t>(hashed.stamp.size);
        if (inNewest != newest.end() && inNewest->second.object != hashed.id &&
            GitLargeFilePointer::mayHoldOne(inNewest->second.size) &&
            !VersionFiles::isBookFile(path))
            mayBePointers.push_back({path, hashed.stamp});
        now.files.emplace(path, FolderNow::File{mode, std::move(hashed.id), size, settled});
    }
    keepLargeFilePointers(repository, mayBePointers, now);
    if (keepBytes)
        for (const auto &[path, file] : now.files)
            if (present.count(file.object) == 0 && now.toStore.count(file.object) == 0)
                now.toStore.emplace(file.object, path);
    return now;
}

std::optional<std::string> GitHistory::FolderNow::notRead(const std::string &path) const {
    if (unsteady.count(path) != 0)
        return "changed each time Talewick read it";
    if (auto found = unread.find(path); found != unread.end())
        return found->second;
    return std::nullopt;
}

void GitHistory::keepLargeFilePointers(const GitRepositoryState &repository,
                                       const std::vector<PointerCandidate> &candidates,
                                       FolderNow &now) const {
    if (candidates.empty())
        return;
    std::vector<GitBlobReader::Request> requests;
    for (const PointerCandidate &candidate : candidates) {
        const FolderRecord::File &file = repository.files.at(candidate.path);
        requests.push_back({file.object, file.size});
    }
    std::map<std::string, std::string> blobs = GitBlobReader::readWhole(program_, requests);
    for (const PointerCandidate &candidate : candidates) {
        const FolderRecord::File &file = repository.files.at(candidate.path);
        auto blob = blobs.find(file.object);
        if (blob == blobs.end())
            continue;
        std::optional<GitLargeFilePointer> pointer = GitLargeFilePointer::parse(blob->second);
        if (!pointer || !pointer->standsFor(root_ / candidate.path, candidate.stamp))
            continue;
        FolderNow::File &kept = now.files.at(candidate.path);
        kept.object = file.object;
        kept.size = file.size;
    }
}

// --- The changes ----------------------------------------------------------------

// Whether the folder shows that it no longer holds the file at `path` at
// all: nothing is there (or a folder on the way is none), or a folder took
// its place. (One a sparse checkout leaves out of the folder is not gone: its
// caller asks that apart.) Anything else there (a link, a FIFO, a file larger
// than Talewick reads) is something Talewick cannot record, and the newest
// version keeps what it held; so does a path reached through a link, which
// no step follows, and one Talewick cannot look at (a folder on the way this
// user may not open, an error of the file system): what is not seen is not
// gone.
static bool goneFrom(const fs::path &root, const std::string &path) {
    return !BookPaths::linkOnTheWay(root, path) && VersionFiles::shownGone(root, path);
}

GitHistory::Changes GitHistory::changes(const GitRepositoryState &repository,
                                        const FolderNow &folder) const {
    const Files &newest = repository.files;
    Changes changes;
    std::set<std::string> removed;
    for (const auto &[path, file] : newest) {
        if (!GitRepositoryState::isRead(path, file) || folder.files.count(path) != 0 ||
            folder.notRead(path) || !goneFrom(root_, path) || repository.isSkipped(path))
            continue;
        changes.removals.push_back(path);
        removed.insert(path);
    }
    for (const auto &[path, file] : folder.files) {
        auto found = newest.find(path);
        if (found != newest.end()) {
            if (found->second.object != file.object || found->second.mode != file.mode)
                changes.writes.emplace(path, file);
            continue;
        }
        // A file where the newest version holds a folder takes its place
        // only when every entry in it goes: none Talewick passes over is
        // lost with the folder.
        const std::string inside = path + "/";
        bool keptInside = false;
        for (auto it = newest.lower_bound(inside);
             it != newest.end() && it->first.compare(0, inside.size(), inside) == 0; ++it)
            keptInside = keptInside || removed.count(it->first) == 0;
        if (!keptInside)
            changes.writes.emplace(path, file);
    }
    // An entry of the newest version at a folder on the way to a file the
    // version writes (a link, or a file larger than Talewick reads, that the
    // author replaced by a folder) goes, as `git add -A` takes it out: a
    // tree holds no file and folder at one path.
    for (const auto &[path, file] : changes.writes) {
        for (std::size_t slash = path.find('/'); slash != std::string::npos;
             slash = path.find('/', slash + 1)) {
            std::string folderPath = path.substr(0, slash);
            if (newest.count(folderPath) != 0 && removed.insert(folderPath).second)
                changes.removals.push_back(std::move(folderPath));
        }
    }
    return changes;
}

bool GitHistory::mayHaveChanges() const {
    try {
        GitSettings settings = GitSettings::read(root_);
        GitRepositoryState repository = readRepository(settings);
        return !changes(repository, folderNow(settings, repository, {}, false, {})).empty();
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

// git's input for the stream: written as git takes it, each file's bytes
// read from the disk in chunks.
static ProcessStreams sendStream(GitImportStream &stream) {
    ProcessStreams streams;
    streams.input = [&stream](const ProcessStreams::Write &write) { stream.send(write); };
    return streams;
}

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

// A branch as the author knows it: "main" for "refs/heads/main".
static std::string shown(const std::optional<GitRefs::Head> &head) {
    if (!head)
        return "a HEAD Talewick cannot read";
    if (!head->branch)
        return "a detached HEAD";
    return "the branch " + head->branch->substr(std::string_view("refs/heads/").size());
}

// How git's log of the branch tells the move, and whether HEAD is followed
// to the branch it names.
static std::vector<std::string> moveOptions(const GitRefs::Head &read, const std::string &subject) {
    std::vector<std::string> options = {"-m",
                                        (read.id ? "commit: " : "commit (initial): ") + subject};
    if (!read.branch)
        options.push_back("--no-deref");
    return options;
}

void GitHistory::moveBranch(GitBranchMove &move, const GitRefs::Head &read,
                            const std::string &made) const {
    const fs::path dotGit = root_ / ".git";
    auto moved = [&](const std::optional<GitRefs::Head> &now) {
        std::string what =
            now && now->branch == read.branch
                ? "The book's git repository had " + shown(read) + " moved to another version"
                : "The book's git repository went from " + shown(read) + " to " + shown(now);
        return CommandError(what +
                            " by another git program while Talewick was making a version, so "
                            "none was made: the book's files hold the change, and the next "
                            "version records it.");
    };
    if (std::optional<GitRefs::Head> now = GitRefs::head(dotGit); now != read)
        throw moved(now);
    // git moves it only from the version read, and HEAD followed to the
    // branch it names now: never a branch no longer checked out.
    GitProgram::Result result =
        move.move("HEAD", made, read.id.value_or(std::string(made.size(), '0')));
    if (result.succeeded)
        return;
    // git may fail, or be killed, once the branch holds the new version
    // (after its ref is written, before its log is): the version is made
    // then, whatever git said, and the step goes on to put its index in
    // place.
    std::optional<GitRefs::Head> now = GitRefs::head(dotGit);
    if (now && now->branch == read.branch && now->id == made)
        return;
    if (now != read)
        throw moved(now);
    throw GitProgram::failure(move.arguments(), result);
}

// The index after the version: the author's, each entry the version did not
// change as it was (what the author staged stays staged), the changed files'
// entries new, and the stamps of files read now where they prove what the
// files hold. Without an index at all, the new version's whole tree.
std::vector<GitIndexFile::Entry> GitHistory::indexAfter(const GitRepositoryState &repository,
                                                        const FolderNow &folder,
                                                        const Changes &changes,
                                                        const std::string &made) const {
    std::map<std::string, GitIndexFile::Entry> entries;
    if (repository.index) {
        for (const GitIndexFile::Entry &entry : repository.index->entries)
            entries.emplace(entry.path, entry);
    } else if (repository.head.id) {
        GitTree tree = GitTree::list(program_, made);
        auto add = [&](const std::string &path, const GitTree::Entry &entry) {
            entries.emplace(path, GitIndexFile::Entry{path, entry.mode, entry.object});
        };
        for (const auto &[path, entry] : tree.entries)
            add(path, entry);
        for (const auto &[path, entry] : tree.notUTF8)
            add(path, entry);
    }
    for (const std::string &path : changes.removals)
        entries.erase(path);
    for (const auto &[path, file] : changes.writes) {
        GitIndexFile::Entry entry{path, file.mode, file.object};
        if (file.settled)
            entry.stat = GitIndexFile::statData(*file.settled);
        entries.insert_or_assign(path, std::move(entry));
    }
    for (const auto &[path, file] : folder.files) {
        auto found = entries.find(path);
        if (file.settled && found != entries.end() && found->second.object == file.object &&
            found->second.mode == file.mode && found->second.stage == 0)
            found->second.stat = GitIndexFile::statData(*file.settled);
    }
    std::vector<GitIndexFile::Entry> index;
    index.reserve(entries.size());
    for (auto &[path, entry] : entries)
        index.push_back(std::move(entry));
    return index;
}

// The newest version's files whose blobs git no longer holds, by path, as
// one "cat-file --batch-check" of them all tells (it reads each object's
// header alone): the tree and the record list them whatever became of the
// objects since. The version's own commit is asked for first: without it
// git makes nothing on top, and the step says so in its own words before
// git fails half way. Another repository's version names no blob of ours.
std::set<std::string> GitHistory::lostBlobs(const GitRepositoryState &repository) const {
    std::set<std::string> lost;
    if (!repository.head.id)
        return lost;
    std::string asked = *repository.head.id + "\n";
    std::map<std::string, std::vector<std::string>> pathsOf;
    for (const auto &[path, file] : repository.files) {
        if (file.mode == "160000" || repository.lost.count(path) != 0 ||
            !GitRefs::idOf(file.object + "\n"))
            continue;
        auto &paths = pathsOf[file.object];
        if (paths.empty())
            asked += file.object + "\n";
        paths.push_back(path);
    }
    const std::vector<std::string> arguments{"cat-file", "--batch-check=%(objectname)"};
    const std::string what = "the newest version";
    GitProgram::Result result;
    try {
        result = program_.run(arguments, asked);
    } catch (const std::system_error &error) {
        throw program_.unreadable(what, "git: " + error.code().message());
    }
    if (!result.succeeded)
        throw program_.unreadable(what, arguments, result);
    constexpr std::string_view missing = " missing";
    for (std::string_view line : Unicode::splitLines(result.output)) {
        if (!line.ends_with(missing))
            continue;
        std::string id(line.substr(0, line.size() - missing.size()));
        if (id == *repository.head.id)
            throw program_.unreadable(what, "git cat-file: " + std::string(line));
        if (auto found = pathsOf.find(id); found != pathsOf.end())
            lost.insert(found->second.begin(), found->second.end());
    }
    return lost;
}

// The newest version's files whose blobs git lacks ("git fsck": missing
// blob) that the new version would hold unchanged: the author's own git
// refuses to commit on top of a tree that names them ("invalid object"), and
// versions made on it carry the loss along unseen. Each is one the folder
// holds with those very bytes, which the version then gives git again;
// any other stops the step before anything is stored.
std::vector<std::string> GitHistory::lostBlobsKept(const GitRepositoryState &repository,
                                                   const FolderNow &folder,
                                                   const Changes &changes) const {
    std::vector<std::string> kept;
    for (const std::string &path : repository.lost) {
        const std::string &lost = repository.files.at(path).object;
        auto written = changes.writes.find(path);
        bool removed = std::find(changes.removals.begin(), changes.removals.end(), path) !=
                       changes.removals.end();
        if (removed || (written != changes.writes.end() && written->second.object != lost))
            continue;
        auto now = folder.files.find(path);
        if (now == folder.files.end() || now->second.object != lost)
            throw CommandError(
                "The book's newest version names contents of " + VersionFiles::quoted(path) +
                " that its git repository no longer holds (\u201cgit fsck\u201d in the book "
                "folder lists a missing blob), and the folder does not hold them to store again: "
                "no version was made on top of it.");
        kept.push_back(path);
    }
    return kept;
}

std::optional<Version> GitHistory::makeVersion(const std::string &message,
                                               const GitSettings &settings,
                                               const GitRepositoryState &repository,
                                               const FolderNow &folder, bool indexBehind) {
    const bool sha256 = settings.sha256();
    GitIndexLock &lock = indexLock();
    const Changes made = changes(repository, folder);
    if (made.empty()) {
        // No version; what the files read now prove goes into the index, so
        // that the author's git and the next step need not read them.
        if (repository.index && repository.head.id) {
            std::vector<GitIndexFile::Entry> index = indexAfter(repository, folder, made, "");
            if (indexBehind || index != repository.index->entries) {
                lock.prepare(GitIndexFile::encode(std::move(index), sha256), *repository.head.id,
                             GitIndexLock::Branch::stays);
                lock.commit();
            }
        }
        return std::nullopt;
    }

    const std::string cleaned = GitMessage::cleaned(message);
    GitImportStream stream;
    std::map<std::string, std::string> marks;
    auto store = [&](const std::string &path, const FolderNow::File &file) {
        if (marks.count(file.object) == 0)
            marks.emplace(file.object, stream.addBlob(GitImportStream::FileBlob{
                                           root_ / path, path, file.object, file.size}));
    };
    for (const auto &[path, file] : made.writes)
        if (auto stored = folder.toStore.find(file.object); stored != folder.toStore.end())
            store(stored->second, file);
    for (const std::string &path : lostBlobsKept(repository, folder, made))
        store(path, folder.files.at(path));
    auto [date, seconds] = signatureNow();
    stream.commit(repository.head.id,
                  std::string(committerName) + " <" + committerEmail + "> " + date, cleaned,
                  std::string(sha256 ? 64 : 40, '0'));
    for (const std::string &path : made.removals)
        stream.remove(path);
    for (const auto &[path, file] : made.writes) {
        auto mark = marks.find(file.object);
        stream.file(path, file.mode, mark == marks.end() ? file.object : mark->second);
    }
    // The git that moves the branch starts as the version is stored; left
    // without a move (the storing failed), it moves nothing.
    const std::string subject = GitMessage::subject(cleaned);
    GitBranchMove branch(program_, moveOptions(repository.head, subject));
    // The files' bytes go to git from the disk as it takes them, checked
    // against what was hashed: a file that changed since throws
    // GitImportStream::FileChanged, and git, ended before its input did,
    // makes no version; the index and the branch are not touched.
    GitProgram::Result result = GitImportRun::run(program_, importArguments, sendStream(stream));
    if (!result.succeeded)
        throw CommandError("git fast-import: " +
                           (Unicode::isValidUTF8(result.errorOutput) ? result.errorOutput : ""));
    std::optional<std::string> id =
        GitRefs::idOf(result.output.substr(0, result.output.find('\n') + 1));
    if (!id)
        throw CommandError("git fast-import: gave no version for the new one.\n");

    // The new index waits in the lock file while the branch moves; then it
    // takes its place (GitIndexLock::commit says what a process killed in
    // between leaves).
    Version version{*id, std::chrono::system_clock::from_time_t(seconds), subject};
    lock.prepare(GitIndexFile::encode(indexAfter(repository, folder, made, *id), sha256), *id,
                 GitIndexLock::Branch::moves);
    moveBranch(branch, repository.head, *id);
    lock.commit();

    Files files = repository.files;
    for (const std::string &path : made.removals)
        files.erase(path);
    for (const auto &[path, file] : made.writes)
        files.insert_or_assign(path, FolderRecord::File{file.mode, file.object, file.size});
    if (repository.lost.empty() && listsAsItStands(version.message)) {
        cache_.made(version, repository.head.id, files, undoWindow);
    } else {
        // A subject the log does not list as it stands is listed as the log
        // lists it; files whose sizes were not all known are listed by git
        // when a step needs them.
        cache_.forgetListing();
        std::vector<Version> newest = log(1);
        if (!newest.empty() && newest.front().id == *id)
            version = newest.front();
        if (repository.lost.empty())
            cache_.keep(*id, files, true);
    }
    GitUpkeep::runIfDue(program_);
    return version;
}

std::optional<Version> GitHistory::commit(const std::string &message) {
    return commitBook(message, {});
}

std::optional<Version> GitHistory::commitBook(const std::string &message,
                                              const std::vector<std::string> &bookFiles,
                                              const StoredAhead &stored) {
    return commitWith(message, bookFiles, {}, stored);
}

std::optional<Version> GitHistory::commitWith(const std::string &message,
                                              const std::vector<std::string> &bookFiles,
                                              const Files &pointers, const StoredAhead &stored) {
    ensureRepo();
    auto held = holdStore();
    GitSettings settings = GitSettings::read(root_);
    GitRepositoryState repository = readRepository(settings);
    const bool indexBehind = catchUpIndex(repository);
    // Whether git still holds every blob the newest version names is asked
    // while the folder is read.
    std::future<std::set<std::string>> lost =
        std::async(std::launch::async, [&] { return lostBlobs(repository); });
    FolderNow folder = folderNow(settings, repository, bookFiles, true, stored);
    repository.lost.merge(lost.get());
    for (const auto &[path, pointerFile] : pointers) {
        auto found = folder.files.find(path);
        if (found == folder.files.end() || found->second.object == pointerFile.object)
            continue;
        std::optional<GitLargeFilePointer> pointer;
        {
            std::map<std::string, std::string> blob =
                GitBlobReader::readWhole(program_, {{pointerFile.object, pointerFile.size}});
            if (!blob.empty())
                pointer = GitLargeFilePointer::parse(blob.begin()->second);
        }
        if (!pointer || !pointer->standsFor(root_ / path, found->second.settled))
            continue;
        found->second.object = pointerFile.object;
        found->second.size = pointerFile.size;
    }
    return makeVersion(message, settings, repository, folder, indexBehind);
}

BookHistory::StoredAhead GitHistory::storeAhead(const std::vector<std::string> &files) const {
    if (files.empty())
        return {};
    try {
        const bool sha256 = GitSettings::read(root_).sha256();
        GitImportStream stream;
        std::set<std::string> objects;
        for (const std::string &path : files) {
            if (!VersionFiles::isBookPath(path))
                continue;
            GitBlobHash::File hashed =
                GitBlobHash::ofFile(root_ / path, VersionFiles::largest(path), sha256);
            if (hashed.fault != GitBlobHash::File::Fault::none)
                continue;
            if (objects.insert(hashed.id).second)
                stream.addBlob(GitImportStream::FileBlob{
                    root_ / path, path, hashed.id, static_cast<std::uint64_t>(hashed.stamp.size)});
        }
        // A file that changed since it was hashed stores nothing: the
        // version stores what the folder then holds.
        if (objects.empty() ||
            !GitImportRun::run(program_, importArguments, sendStream(stream)).succeeded)
            return {};
        return objects;
    } catch (const std::exception &) {
        // What cannot be stored now is stored by the version.
        return {};
    }
}

} // namespace plumet
