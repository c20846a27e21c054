#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace plumet {

namespace FileSystem {
class LockFile;
}

// The lock git's own commands take before they read the branch and write the
// index, ".git/index.lock", taken by a git history the same way (a file made
// only while none is there) for a whole step: from before it reads the branch
// until the new index is in place, as git's own commit holds it. While it is
// held no commit, reset, checkout, merge or "git add" of the author's can
// change the branch or the index under the step, and none of the step's
// changes is seen half made.
//
// A process of Talewick's that is killed while it holds the lock leaves it
// behind, as git's own do, with a note in the history's private folder of
// which file it is and, once the new index is written into it, which version
// the branch is about to hold. Only the note can tell such a lock from one a
// git holds, for git's locks name no owner: the next history that finds the
// lock with no live process holding it and the note naming it finishes what
// the killed process left (see `takeOverLeft`), and any other lock is the
// author's to judge.
class GitIndexLock {
  public:
    // How long a step waits for a lock another program holds: "git status"
    // takes it for a moment to write what it learnt, and a loop of them
    // leaves it free between its runs.
    static constexpr std::chrono::milliseconds patience{1000};

    // Takes the lock of the repository folder `dotGit`, writing its note
    // into `noteFolder`. Waits up to `patience` for another program's lock
    // to go, then throws CommandError (`lockedMessage`).
    GitIndexLock(std::filesystem::path dotGit, std::filesystem::path noteFolder);
    // Lets go of a lock still held: the index stays as it was.
    ~GitIndexLock();
    GitIndexLock(const GitIndexLock &) = delete;
    GitIndexLock &operator=(const GitIndexLock &) = delete;

    // Writes the new index into the lock file before the branch moves to
    // `made`. Throws std::system_error.
    void prepare(const std::string &index, const std::string &made);
    // Puts the index written in place ("index.lock" renamed over "index") and
    // lets go. Throws CommandError when it cannot be: the lock is then gone
    // and the index as it was.
    void commit();
    // Takes the lock again after a commit, for a step that goes on.
    void retake();

    // Waits, as a step does, until no other program holds the lock of
    // `dotGit`, finishing what a killed process of Talewick's left; throws
    // the same CommandError when one still does.
    static void waitUntilFree(const std::filesystem::path &dotGit,
                              const std::filesystem::path &noteFolder);

    // "The book's version history is locked: …", naming the lock file.
    static std::string lockedMessage(const std::filesystem::path &lockFile);

  private:
    void take();
    void writeNote(const std::optional<std::string> &made) const;

    std::filesystem::path dotGit_;
    std::filesystem::path noteFolder_;
    std::unique_ptr<FileSystem::LockFile> lock_; // null once let go
};

} // namespace plumet
