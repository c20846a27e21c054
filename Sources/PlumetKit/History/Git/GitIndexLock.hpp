#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
// behind, as git's own do. git's locks name no owner, so the lock file itself
// must show whose it is: the step keeps a second name of it (a hard link) in
// the history's private folder for as long as it holds it. While that name
// lives, the file keeps its number even when the author deletes the lock, so
// no lock git makes later can ever be that file: a lock is the killed step's
// exactly when it is the file of that name. The next history that finds it
// with no live process holding it finishes what the killed process left (see
// `takeOverLeft`); any other lock is the author's to judge, however it came
// there.
//
// Beside it, a note says which version the lock file's index is for, once it
// is written into it, and which versions a step moved the branch to, or was
// about to, whose index may never have been put in place: the author may
// delete a killed step's lock, and git's index then stays a version behind
// the branch until a step brings it up (`unindexed`).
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

    // The versions, oldest first, that an earlier step moved the branch to,
    // or was about to, and whose index it never put in place; each made on
    // the one before it when both are on the branch. Empty once an index is
    // put in place under this lock.
    const std::vector<std::string> &unindexed() const { return unindexed_; }

    // Whether the branch moves to the version whose index is prepared.
    enum class Branch { stays, moves };
    // Writes the index of the version `version` into the lock file, before
    // the branch moves to it when `branch` says so. Throws
    // std::system_error.
    void prepare(const std::string &index, const std::string &version, Branch branch);
    // Puts the index written in place ("index.lock" renamed over "index") and
    // lets go. Throws CommandError when it cannot be: the lock is then gone
    // and the index as it was.
    void commit();
    // False once the index is put in place, or the lock let go.
    bool held() const { return lock_ != nullptr; }

    // Waits, as a step does, until no other program holds the lock of
    // `dotGit`, finishing what a killed process of Talewick's left; throws
    // the same CommandError when one still does.
    static void waitUntilFree(const std::filesystem::path &dotGit,
                              const std::filesystem::path &noteFolder);

    // "The book's version history is locked: …", naming the lock file.
    static std::string lockedMessage(const std::filesystem::path &lockFile);

  private:
    void take();
    void writeNote(const std::optional<std::string> &holds) const;
    // Lets go of the lock, keeping in the note what `unindexed` holds.
    void letGo();

    std::filesystem::path dotGit_;
    std::filesystem::path noteFolder_;
    std::unique_ptr<FileSystem::LockFile> lock_; // null once let go
    std::vector<std::string> unindexed_;
};

} // namespace plumet
