#include "History/Git/GitIndexLock.hpp"

#include "History/Git/GitRefs.hpp"
#include "Model/CommandError.hpp"
#include "Platform/FileSystem.hpp"

#include <charconv>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace plumet {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view noteName = "index-lock";
constexpr std::string_view noteHeader = "talewick index lock 1\n";
constexpr std::size_t largestNote = 512;

// What a killed process noted of the lock it held: the file, by device and
// number, and the version the branch was about to hold once the new index
// was in it.
struct LockNote {
    unsigned long long device = 0;
    unsigned long long inode = 0;
    std::optional<std::string> made;
};

std::optional<LockNote> readNote(const fs::path &folder) {
    std::optional<std::string> text =
        FileSystem::readRegularFileStart(folder / noteName, largestNote + 1);
    if (!text || text->size() > largestNote || !text->starts_with(noteHeader))
        return std::nullopt;
    std::string_view rest = std::string_view(*text).substr(noteHeader.size());
    std::vector<std::string_view> lines;
    while (!rest.empty()) {
        auto end = rest.find('\n');
        if (end == std::string_view::npos)
            return std::nullopt;
        lines.push_back(rest.substr(0, end));
        rest.remove_prefix(end + 1);
    }
    if (lines.empty() || lines.size() > 2)
        return std::nullopt;
    LockNote note;
    std::string_view file = lines[0];
    auto blank = file.find(' ');
    if (blank == std::string_view::npos)
        return std::nullopt;
    auto readNumber = [](std::string_view text, unsigned long long &value) {
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        return !text.empty() && error == std::errc() && end == text.data() + text.size();
    };
    if (!readNumber(file.substr(0, blank), note.device) ||
        !readNumber(file.substr(blank + 1), note.inode))
        return std::nullopt;
    if (lines.size() == 2) {
        note.made = GitRefs::idOf(std::string(lines[1]) + "\n");
        if (!note.made)
            return std::nullopt;
    }
    return note;
}

void removeNote(const fs::path &folder) {
    std::error_code ignored;
    fs::remove(folder / noteName, ignored);
}

// Finishes the lock a killed process of Talewick's left, when the note names
// the lock file there and no live process holds it: once the branch holds the
// version whose index the lock file holds, that index goes in place, as the
// killed process would have put it; otherwise the lock goes and the index
// stays as it was (the branch never moved). True when a lock was dealt with.
bool takeOverLeft(const fs::path &dotGit, const fs::path &noteFolder) {
    std::optional<LockNote> note = readNote(noteFolder);
    if (!note)
        return false;
    std::optional<FileSystem::LockFile> left =
        FileSystem::LockFile::takeLeftBehind(dotGit / "index", [&](const FileStamp &stamp) {
            return stamp.device == note->device && stamp.inode == note->inode;
        });
    if (!left)
        return false;
    if (note->made && GitRefs::headID(dotGit) == note->made) {
        try {
            left->commit();
        } catch (const std::system_error &) {
            // Dropped below: the index stays as it was, as after git's own
            // lock is removed by hand.
        }
    }
    left.reset();
    removeNote(noteFolder);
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

GitIndexLock::~GitIndexLock() {
    if (!lock_)
        return;
    lock_.reset();
    removeNote(noteFolder_);
}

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
    try {
        writeNote(std::nullopt);
    } catch (...) {
        lock_.reset();
        throw;
    }
}

void GitIndexLock::writeNote(const std::optional<std::string> &made) const {
    FileStamp stamp = lock_->stamp();
    std::string text(noteHeader);
    text += std::to_string(stamp.device) + " " + std::to_string(stamp.inode) + "\n";
    if (made)
        text += *made + "\n";
    // Written whole and renamed into place in one step, right after the
    // lock is taken and before anything else is done under it.
    std::error_code ignored;
    fs::create_directory(noteFolder_, ignored);
    const fs::path note = noteFolder_ / noteName, written = noteFolder_ / "index-lock.new";
    fs::remove(written, ignored);
    FileSystem::createNewFile(written, text, FileSystem::usualMode(0666));
    fs::rename(written, note);
}

void GitIndexLock::prepare(const std::string &index, const std::string &made) {
    lock_->write(index);
    writeNote(made);
}

void GitIndexLock::commit() {
    // A process killed from here until the rename leaves the branch on the
    // new version, the index of the one before and the new index in
    // "index.lock": git refuses to work on until the lock is gone, and then
    // `mv .git/index.lock .git/index` finishes the step by hand (removing it
    // and "git reset" gives the same index, without the files' stamps);
    // the next step of Talewick's finishes it itself (`takeOverLeft`).
    try {
        lock_->commit();
    } catch (const std::system_error &error) {
        lock_.reset();
        removeNote(noteFolder_);
        throw CommandError("The new version was recorded, but git's index of the book could not "
                           "be written (" +
                           std::string(error.what()) +
                           "): the author's git may show the book's files as changed until the "
                           "next version.");
    }
    lock_.reset();
    removeNote(noteFolder_);
}

void GitIndexLock::retake() {
    if (!lock_)
        take();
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
