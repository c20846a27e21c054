// Bringing a version back: the version judged whole, then its files that
// Talewick keeps written into the folder.
#include "History/Git/GitHistory.hpp"

#include "History/Git/GitBlobFiles.hpp"
#include "History/Git/GitBlobReader.hpp"
#include "History/Git/GitLargeFilePointer.hpp"
#include "History/Git/Received/GitSettings.hpp"
#include "Model/Book.hpp"
#include "Model/CommandError.hpp"
#include "Platform/CrashPoint.hpp"
#include "Platform/FileSystem.hpp"
#include "Storage/BookIO.hpp"
#include "Storage/BookIOError.hpp"
#include "Storage/BookPaths.hpp"

#include <charconv>
#include <future>

namespace plumet {

namespace fs = std::filesystem;

// The files the book reads: its YAML files, and each picture it names
// inside the folder.
static std::set<std::string> pathsTheBookUses(const Book &book) {
    std::set<std::string> used{std::string(BookIO::bookFile), std::string(BookIO::charactersFile)};
    for (const auto &[id, page] : book.pages)
        used.insert("pages/" + page.id + ".yaml");
    for (const std::string &path : BookIO::picturesNamed(book)) {
        std::string normal = fs::path(path).lexically_normal().generic_string();
        if (BookPaths::plainNames(normal))
            used.insert(std::move(normal));
    }
    return used;
}

// Whether `path` is one of `used`, or a folder one of them lies in.
static bool holdsAUsedPath(const std::set<std::string> &used, const std::string &path) {
    if (used.count(path) != 0)
        return true;
    const std::string inside = path + "/";
    auto found = used.lower_bound(inside);
    return found != used.end() && found->compare(0, inside.size(), inside) == 0;
}

// Why the folder's entry at `path` is one Talewick cannot record: absent when
// the folder shows nothing there. `notRead` is why the folder's file was not
// read for the step, when it was not.
static std::optional<std::string> unrecorded(const fs::path &root, const std::string &path,
                                             const std::optional<std::string> &notRead) {
    if (notRead)
        return notRead;
    FileSystem::Sighting there = FileSystem::sight(root / path);
    if (there.unseen())
        return "cannot be looked at (" + there.why() + ")";
    const std::optional<FileSystem::EntryLook> &look = there.entry;
    if (!look)
        return std::nullopt;
    if (look->folder)
        return "is a folder";
    if (!look->regularFile) {
        std::error_code error;
        return fs::is_symlink(fs::symlink_status(root / path, error))
                   ? "is a link"
                   : "is neither a file nor a folder";
    }
    if (!VersionFiles::isRecordable(path, true, static_cast<std::uint64_t>(look->stamp.size)))
        return "is larger than any " +
               std::string(VersionFiles::isBookFile(path) ? "book file" : "picture") +
               " Talewick records (" + std::to_string(VersionFiles::largest(path) >> 20) + " MB)";
    return "stands where the newest version holds something other than a file";
}

static CommandError cannotRecord(const std::string &path, const std::string &why, bool removed) {
    return CommandError("The book's file " + VersionFiles::quoted(path) + " " + why +
                        ": Talewick cannot record it, and this step would " +
                        (removed ? "remove" : "write over") +
                        " it. Nothing was changed: move it aside, or record it with git, and try "
                        "again.");
}

// Refuses a version whose book files make no book that opens, or that holds
// anything but a file Talewick brings back where the book reads a file: a
// link there would point anywhere, another repository's version or a file
// larger than any leaves the book without it.
static void judgeTheBook(const std::string &versionID, const GitVersionCache::Files &files,
                         const BookIO::FileBytes &bookFiles) {
    Book book;
    try {
        book = BookIO::load(bookFiles);
    } catch (const BookIOError &error) {
        throw VersionFiles::notABook(versionID, error.what());
    }
    const std::set<std::string> used = pathsTheBookUses(book);
    for (const auto &[path, file] : files) {
        if (GitRepositoryState::isRead(path, file) || !holdsAUsedPath(used, path))
            continue;
        if (file.isFile())
            throw VersionFiles::tooLarge(versionID, path, file.size);
        throw VersionFiles::notAFile(versionID, path, file.mode);
    }
}

void GitHistory::judgeBookFiles(const std::string &versionID, const Files &files) {
    std::uint64_t bytes = 0;
    for (const auto &[path, file] : files) {
        if (!BookIO::isReadFile(path))
            continue;
        if (!file.isFile())
            throw VersionFiles::notAFile(versionID, path, file.mode);
        if (file.size > VersionFiles::largest(path))
            throw VersionFiles::tooLarge(versionID, path, file.size);
        bytes += file.size;
    }
    if (bytes > VersionFiles::largestBook)
        throw VersionFiles::bookTooLarge(versionID);
}

// `writes` without the pictures whose version's blob is a large-file
// pointer that the folder's file stands for (its SHA-256 and size): the
// folder already holds what the author's git keeps there, and writing the
// pointer's text would put it in the picture's place.
static std::vector<std::string> withoutPointedPictures(const GitProgram &program,
                                                       const std::filesystem::path &root,
                                                       const GitVersionCache::Files &target,
                                                       std::vector<std::string> writes) {
    std::vector<GitBlobReader::Request> requests;
    for (const std::string &path : writes) {
        const FolderRecord::File &file = target.at(path);
        if (GitLargeFilePointer::mayHoldOne(file.size) && !VersionFiles::isBookFile(path))
            requests.push_back({file.object, file.size});
    }
    if (requests.empty())
        return writes;
    std::map<std::string, std::string> blobs = GitBlobReader::readWhole(program, requests);
    std::erase_if(writes, [&](const std::string &path) {
        const FolderRecord::File &file = target.at(path);
        auto blob = blobs.find(file.object);
        if (blob == blobs.end() || VersionFiles::isBookFile(path))
            return false;
        std::optional<GitLargeFilePointer> pointer = GitLargeFilePointer::parse(blob->second);
        return pointer && pointer->standsFor(root / path);
    });
    return writes;
}

BookHistory::RecordRestore GitHistory::restoreFiles(const std::string &versionID,
                                                    const std::optional<std::string> &base,
                                                    const std::function<void()> &beforeWriting) {
    if (!GitProgram::isSafeRevision(versionID))
        throw CommandError("No version " + versionID + ".");
    auto held = holdStore();
    // The version is listed while the folder is read: both are judged before
    // the first file is written.
    std::optional<Files> target;
    if (const Files *known = cache_.files(versionID))
        target = *known;
    std::future<GitTree> listing;
    if (!target)
        listing =
            std::async(std::launch::async, [&] { return GitTree::list(program_, versionID); });
    std::optional<GitSettings> settings;
    GitRepositoryState repository;
    Files was;
    FolderNow folder;
    try {
        settings = GitSettings::read(root_);
        repository = readRepository(*settings);
        was = base && base != repository.head.id ? versionFiles(*base, false).files
                                                 : repository.files;
        // What the folder holds now decides which files are written: those
        // that hold anything else than the version's bytes.
        folder = folderNow(*settings, repository, {}, false, {});
    } catch (...) {
        if (listing.valid())
            listing.wait();
        throw;
    }
    if (!target) {
        // A file whose blob git lacks would be removed from the folder, or
        // left as it is, for the version's: the step is refused whole.
        Listed listed = filesOf(listing.get());
        if (!listed.unsized.empty())
            throw VersionFiles::contentsMissing(versionID, *listed.unsized.begin());
        target = std::move(listed.files);
        cache_.keep(versionID, *target, false);
    }

    // The version's book files, which must make a book that opens, and the
    // files to write: those Talewick keeps that the folder holds otherwise.
    // A file the folder holds that Talewick cannot record is never written
    // over or removed, unless the step leaves it as it is.
    std::vector<std::string> bookFiles;
    std::vector<std::string> writes, removals;
    judgeBookFiles(versionID, *target);
    for (const auto &[path, file] : *target) {
        if (BookIO::isReadFile(path))
            bookFiles.push_back(path);
        if (!GitRepositoryState::isRead(path, file))
            continue;
        if (repository.leftOut(root_, path))
            continue;
        auto inFolder = folder.files.find(path);
        if (inFolder != folder.files.end() && inFolder->second.object == file.object &&
            inFolder->second.mode == file.mode)
            continue;
        if (inFolder == folder.files.end()) {
            if (auto link = BookPaths::linkOnTheWay(root_, path))
                throw CommandError("The book's folder " + link->generic_string() +
                                   " is a link: no file of a version is written through it.");
            if (auto why = unrecorded(root_, path, folder.notRead(path))) {
                auto inWas = was.find(path);
                if (inWas != was.end() && inWas->second == file)
                    continue;
                throw cannotRecord(path, *why, false);
            }
        }
        writes.push_back(path);
    }
    Files pointersLeft;
    {
        std::vector<std::string> written = withoutPointedPictures(program_, root_, *target, writes);
        if (written.size() != writes.size()) {
            const std::set<std::string> kept(written.begin(), written.end());
            for (const std::string &path : writes)
                if (kept.count(path) == 0)
                    pointersLeft.emplace(path, target->at(path));
        }
        writes = std::move(written);
    }
    for (const auto &[path, file] : was) {
        if (!GitRepositoryState::isRead(path, file) || target->count(path) != 0)
            continue;
        if (folder.files.count(path) != 0) {
            removals.push_back(path);
            continue;
        }
        // Nothing is removed through a link out of the book, and nothing
        // is left to remove where the folder shows the file gone or a
        // folder in its place.
        if (BookPaths::linkOnTheWay(root_, path))
            continue;
        const std::optional<std::string> why = folder.notRead(path);
        if (!why && VersionFiles::shownGone(root_, path))
            continue;
        throw cannotRecord(path, unrecorded(root_, path, why).value_or(""), true);
    }
    // Only what the step writes fills the disk: the pictures it leaves as
    // they are, or out of the folder, weigh nothing.
    std::uint64_t pictureBytes = 0;
    for (const std::string &path : writes)
        if (!VersionFiles::isBookFile(path))
            pictureBytes += target->at(path).size;
    if (pictureBytes > VersionFiles::largestPictures)
        throw VersionFiles::picturesTooLarge(versionID);

    // The book files are read first and kept, and judged together before
    // the first file is written (or removed); each file to write then goes
    // from git's stream straight into its replacement, which takes its place
    // only once its size and id are found right: a picture is never held
    // whole. The bound of each blob is its size as listed.
    std::vector<GitBlobReader::Request> requests;
    std::vector<GitBlobFiles::Target> targets;
    for (const std::string &path : bookFiles) {
        const FolderRecord::File &file = target->at(path);
        requests.push_back({file.object, file.size});
        targets.push_back({path, std::nullopt});
    }
    for (const std::string &path : writes) {
        const FolderRecord::File &file = target->at(path);
        requests.push_back({file.object, file.size});
        targets.push_back(
            {path, root_ / path, FileSystem::usualMode(file.mode == "100755" ? 0777 : 0666)});
    }
    GitBlobFiles blobs(std::move(targets), makePrivateFolder());
    bool judged = false;
    auto judgeThenRemove = [&] {
        judged = true;
        BookIO::FileBytes bookRead;
        for (std::size_t index = 0; index < bookFiles.size(); ++index) {
            auto kept = blobs.kept().find(index);
            bookRead.emplace(bookFiles[index], kept == blobs.kept().end()
                                                   ? std::nullopt
                                                   : std::optional<std::string>(kept->second));
        }
        judgeTheBook(versionID, *target, bookRead);
        if (beforeWriting && (!writes.empty() || !removals.empty()))
            beforeWriting();
        for (const std::string &path : removals) {
            std::error_code error;
            CrashPoint::reached();
            fs::remove(root_ / path, error);
        }
    };
    blobs.beforeWriting = judgeThenRemove;
    blobs.beforeFile = [&](std::size_t index) {
        fs::path inner = fs::path(writes.at(index - bookFiles.size())).parent_path();
        if (!inner.empty())
            fs::create_directories(root_ / inner);
        CrashPoint::reached();
    };
    GitBlobReader::read(program_, requests, blobs);
    if (!judged)
        judgeThenRemove();
    // The blobs just read are in the store: the version that records the
    // restore names them unread.
    StoredAhead stored;
    for (const std::string &path : writes)
        stored.insert(target->at(path).object);
    // The folder as the restore left it, the version's files whatever the
    // ignore rules say: those it wrote are read again, for their stamps are
    // too new to prove what they hold.
    std::vector<std::string> paths;
    for (const auto &[path, file] : *target)
        if (GitRepositoryState::isRead(path, file) && !repository.leftOut(root_, path))
            paths.push_back(path);
    return [this, paths = std::move(paths), pointers = std::move(pointersLeft),
            stored = std::move(stored)](const std::string &message) {
        return commitWith(message, paths, pointers, stored);
    };
}

} // namespace plumet
