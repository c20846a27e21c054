#include "History/Git/GitIndexLock.hpp"

#include "History/Git/GitRefs.hpp"
#include "Model/CommandError.hpp"
#include "Platform/FileSystem.hpp"

#include <string_view>
#include <system_error>
#include <thread>

namespace plumet {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view noteName = "index-lock";
constexpr std::string_view heldName = "index-lock-file";
constexpr std::string_view noteHeader = "talewick index lock 2\n";
// The versions a note keeps whose index may be unwritten: one per step
// killed after it moved the branch, with no step since that put an index in
// place. Past this many, the oldest go.
constexpr std::size_t mostUnindexed = 16;
constexpr std::size_t largestNote = 2048;

// What a step noted of the lock it held: the version whose index the lock
// file holds, once it is written into it, and the versions whose index may
// be unwritten.
struct LockNote {
    std::optional<std::string> holds;
    std::vector<std::string> unindexed;
};

std::optional<std::string> idOn(std::string_view line, std::string_view tag) {
    if (!line.starts_with(tag))
        return std::nullopt;
    return GitRefs::idOf(std::string(line.substr(tag.size())) + "\n");
}

std::optional<LockNote> readNote(const fs::path &folder) {
    std::optional<std::string> text =
        FileSystem::readRegularFileStart(folder / noteName, largestNote + 1);
    if (!text || text->size() > largestNote || !text->starts_with(noteHeader))
        return std::nullopt;
    std::string_view rest = std::string_view(*text).substr(noteHeader.size());
    LockNote note;
    bool first = true;
    while (!rest.empty()) {
        auto end = rest.find('\n');
        if (end == std::string_view::npos)
            return std::nullopt;
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end + 1);
        if (auto id = idOn(line, "holds "); id && first) {
            note.holds = std::move(id);
        } else if (auto made = idOn(line, "made "); made && note.unindexed.size() < mostUnindexed) {
            note.unindexed.push_back(std::move(*made));
        } else {
            return std::nullopt;
        }
        first = false;
    }
    return note;
}

void removeNote(const fs::path &folder) {
    std::error_code ignored;
    fs::remove(folder / noteName, ignored);
}

void removeHeldName(const fs::path &folder) {
    std::error_code ignored;
    fs::remove(folder / heldName, ignored);
}

// Written whole and renamed into place in one step.
void writeNoteFile(const fs::path &folder, const LockNote &note) {
    std::string text(noteHeader);
    if (note.holds)
        text += "holds " + *note.holds + "\n";
    for (const std::string &made : note.unindexed)
        text += "made " + made + "\n";
    std::error_code ignored;
    fs::create_directory(folder, ignored);
    const fs::path written = folder / "index-lock.new";
    fs::remove(written, ignored);
    FileSystem::createNewFile(written, text, FileSystem::usualMode(0666));
    fs::rename(written, folder / noteName);
}

// What is left of a note once the lock it told of is gone: the versions
// whose index may be unwritten, or nothing.
void keepUnindexed(const fs::path &folder, const std::vector<std::string> &unindexed) {
    try {
        if (unindexed.empty())
            removeNote(folder);
        else
            writeNoteFile(folder, LockNote{std::nullopt, unindexed});
    } catch (const std::exception &) {
        // The note stays as it was: it names the same versions, and the
        // lock it told of is gone.
    }
}

// Finishes the lock a killed process of Talewick's left: the file the
// private folder's second name still names, which no live process holds.
// Once the branch holds the version whose index the lock file holds, that
// index goes in place, as the killed process would have put it; otherwise
// the lock goes and the index stays as it was (the branch never moved to
// it), the note keeping the versions whose index may be unwritten. True
// when a lock was dealt with.
bool takeOverLeft(const fs::path &dotGit, const fs::path &noteFolder) {
    std::optional<FileStamp> held = FileSystem::stamp(noteFolder / heldName);
    if (!held)
        return false;
    std::optional<FileSystem::LockFile> left =
        FileSystem::LockFile::takeLeftBehind(dotGit / "index", [&](const FileStamp &stamp) {
            return stamp.device == held->device && stamp.inode == held->inode;
        });
    if (!left)
        return false;
    std::optional<LockNote> note = readNote(noteFolder);
    bool placed = false;
    if (note && note->holds && GitRefs::headID(dotGit) == note->holds) {
        try {
            left->commit();
            placed = true;
        } catch (const std::system_error &) {
            // Dropped below: the index stays as it was, as after git's own
            // lock is removed by hand.
        }
    }
    left.reset();
    keepUnindexed(noteFolder, placed || !note ? std::vector<std::string>{} : note->unindexed);
    removeHeldName(noteFolder);
    return true;
}

// The lock, or none while another holds it; a lock that cannot be made at
// all (no repository folder, no permission) is the step's refusal.
std::optional<FileSystem::LockFile> takeOrRefuse(const fs::path &index) {
    try {
        return FileSystem::LockFile::take(index);
    } catch (const std::system_error &error) {
        throw CommandError("The book's version history cannot be locked for a new version (" +
                           std::string(error.what()) + ").");
    }
}

// Gives the lock file held its second name in the private folder. A file
// system without hard links gets none: a lock left by a killed step is then
// named as git's own, which the author deletes.
void nameHeld(const FileSystem::LockFile &lock, const fs::path &noteFolder) {
    removeHeldName(noteFolder);
    lock.nameAlso(noteFolder / heldName);
}

} // namespace

std::string GitIndexLock::lockedMessage(const fs::path &lockFile) {
    return "The book's version history is locked: git's lock file " + lockFile.string() +
           " is in place. A git program may be working on the book, or one was stopped half "
           "way. When no git program is running on it, delete that file and try again.";
}

GitIndexLock::GitIndexLock(fs::path dotGit, fs::path noteFolder)
    : dotGit_(std::move(dotGit)), noteFolder_(std::move(noteFolder)) {
    take();
}

GitIndexLock::~GitIndexLock() { letGo(); }

void GitIndexLock::take() {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        if (std::optional<FileSystem::LockFile> taken = takeOrRefuse(dotGit_ / "index")) {
            lock_ = std::make_unique<FileSystem::LockFile>(std::move(*taken));
            break;
        }
        if (takeOverLeft(dotGit_, noteFolder_))
            continue;
        if (std::chrono::steady_clock::now() > deadline)
            throw CommandError(lockedMessage(dotGit_ / "index.lock"));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The note first, then the second name: a note that tells what a lock
    // file holds is only ever about the file that name names.
    try {
        std::optional<LockNote> earlier = readNote(noteFolder_);
        unindexed_ = earlier ? std::move(earlier->unindexed) : std::vector<std::string>{};
        writeNote(std::nullopt);
        nameHeld(*lock_, noteFolder_);
    } catch (...) {
        // A note or name that could not be made (a full disk) leaves what
        // was there before: the versions an earlier note kept, and no lock.
        letGo();
        throw;
    }
}

void GitIndexLock::writeNote(const std::optional<std::string> &holds) const {
    writeNoteFile(noteFolder_, LockNote{holds, unindexed_});
}

void GitIndexLock::letGo() {
    if (!lock_)
        return;
    lock_.reset();
    keepUnindexed(noteFolder_, unindexed_);
    removeHeldName(noteFolder_);
}

void GitIndexLock::prepare(const std::string &index, const std::string &version, Branch branch) {
    lock_->write(index);
    std::vector<std::string> before = unindexed_;
    if (branch == Branch::moves) {
        if (unindexed_.size() == mostUnindexed)
            unindexed_.erase(unindexed_.begin());
        unindexed_.push_back(version);
    }
    try {
        writeNote(version);
    } catch (...) {
        // Unnoted, the branch never moves to the version (a full disk):
        // letting go then leaves the note as it was before.
        unindexed_ = std::move(before);
        throw;
    }
}

void GitIndexLock::commit() {
    // A process killed from here until the rename leaves the branch on the
    // new version, the index of the one before and the new index in
    // "index.lock": git refuses to work on until the lock is gone, and then
    // `mv .git/index.lock .git/index` finishes the step by hand; the next
    // step of Talewick's finishes it itself (`takeOverLeft`), and after the
    // lock was deleted brings the index up to the version (`unindexed`).
    try {
        lock_->commit();
    } catch (const std::system_error &error) {
        letGo();
        throw CommandError("The new version was recorded, but git's index of the book could not "
                           "be written (" +
                           std::string(error.what()) +
                           "): the author's git may show the book's files as changed until the "
                           "next version.");
    }
    lock_.reset();
    unindexed_.clear();
    removeNote(noteFolder_);
    removeHeldName(noteFolder_);
}

void GitIndexLock::waitUntilFree(const fs::path &dotGit, const fs::path &noteFolder) {
    const fs::path lock = dotGit / "index.lock";
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        std::error_code error;
        if (!fs::exists(fs::symlink_status(lock, error)))
            return;
        if (takeOverLeft(dotGit, noteFolder))
            continue;
        if (std::chrono::steady_clock::now() > deadline)
            throw CommandError(lockedMessage(lock));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace plumet
