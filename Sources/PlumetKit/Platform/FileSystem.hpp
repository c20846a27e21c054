#pragma once

#include "Base/FileStamp.hpp"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

struct stat;

namespace plumet {

// Small file-system steps that must be done carefully: whole-file reads,
// writes that a reader never sees half-done, and a lock between processes.
namespace FileSystem {

using FileStamp = plumet::FileStamp;

// Now, by the clock the system dates changes to files with, in nanoseconds
// since 1970: a file of this machine's own file systems written after this
// call gets times no earlier than it. That clock moves in steps of a few
// milliseconds, so a file written shortly before the call may get times no
// earlier than it too.
long long stampClock();

// Makes every stamp read in this process from now on keep its times only in
// whole multiples of `nanoseconds`, as a file system that keeps coarser times
// gives them; 1, the default, keeps them as they are. For tests of what such
// a file system allows.
void setStampResolution(long long nanoseconds);

// How finely the file system of each device keeps times, as far as the
// stamps seen from it show. A file written again within its file system's
// time step after it was stamped may keep the same stamp (git calls such a
// file "racily clean"), so a stamp is proof of what a file holds only when
// the file settled, was last written longer ago than that step, before the
// stamp was read.
class TimeSteps {
  public:
    void see(const FileStamp &stamp);

    // In nanoseconds; the coarsest step of the file systems a book may lie
    // on for a device none of whose stamps showed it finer.
    long long of(unsigned long long device) const;

    // From when on the file would get a new stamp were it written again: its
    // newest time plus its device's step. A file dated so far ahead that
    // this overflows never settles.
    long long settlesAt(const FileStamp &stamp) const;

  private:
    std::map<unsigned long long, int> zeros_;
};

// Whether `stamp`, read after `readAt` (by `stampClock`), proves what its
// file held from then on: its file system's step told from that one stamp.
bool settledBefore(const FileStamp &stamp, long long readAt);

// The stamp of what a look at a file gave.
FileStamp stampOf(const struct ::stat &info);

// The stamp of a regular file; absent when there is none (a symbolic link is
// not followed).
std::optional<FileStamp> stamp(const std::filesystem::path &path);

// The number of a device that statx gives in its two halves, as stat gives
// it whole (st_dev): one device has one number however it was looked at.
unsigned long long deviceNumber(unsigned major, unsigned minor);

// Opens a regular file for reading, never waiting on what is not one (opening
// a FIFO waits for a writer for ever, a device may never end), and fills
// `info` with its status; the descriptor is the caller's to close. -1 for
// anything else: `info` is left as it was when nothing could be opened (errno
// says why), and otherwise tells what was found instead.
int openRegularFile(const std::filesystem::path &path, struct ::stat &info,
                    bool followLinks = true);

// The whole contents of a regular file, or absent when it is missing, is not a
// regular file (a symbolic link is not followed) or cannot be read. `stamp`,
// when given, receives the stamp of the file that was read.
std::optional<std::string> readRegularFile(const std::filesystem::path &path,
                                           FileStamp *stamp = nullptr);

// The same, from `limit` bytes before the end as the file's size is when it
// is opened (from its start when it is shorter): the end of a file that
// grows by appending, such as a log.
std::optional<std::string> readRegularFileEnd(const std::filesystem::path &path, std::size_t limit);

// The same, its first `limit` bytes at most: a file longer than its reader
// can take (a note larger than any change, say) is never read whole, however
// large it claims to be.
std::optional<std::string> readRegularFileStart(const std::filesystem::path &path,
                                                std::size_t limit, FileStamp *stamp = nullptr);

// A regular file read as `readRegularFileStart` reads it, and only while no
// writer changes it: the file's stamp after the read must be the stamp before
// it (a write changes the size or the times), and a file last written within
// the clock's present step (whose times a further write there leaves as they
// are) must read the same twice; else it is read again, at most `attempts`
// times in all. `meanwhile`, when given, runs after each read and before the
// look that checks it: a test's writer acting at that moment.
struct SteadyRead {
    // Absent when there is no regular file or it cannot be read, and when it
    // changed during every read.
    std::optional<std::string> bytes;
    FileStamp stamp;    // the file's, during the read
    bool steady = true; // false: it changed during every read
};
SteadyRead readSteadily(const std::filesystem::path &path, std::size_t limit, int attempts,
                        const std::function<void()> &meanwhile = {});

// The same as `readRegularFileStart` for the entry `name` of the open folder
// `folder`, a symbolic link never followed: what a walk finds is read from
// the folder it found it in, never by its path again.
std::optional<std::string> readRegularFileAt(int folder, const std::string &name, std::size_t limit,
                                             FileStamp *stamp = nullptr);

// What a look at the entry `name` of the open folder `folder` finds, a
// symbolic link as itself; absent when nothing is there.
struct EntryLook {
    FileStamp stamp;
    bool regularFile = false;
    bool folder = false;
    bool executable = false; // its owner may run it

    bool operator==(const EntryLook &) const = default;
};
std::optional<EntryLook> lookAt(int folder, const std::string &name);
// The same for a path, its last entry not followed.
std::optional<EntryLook> look(const std::filesystem::path &path);

// What a look at a path (its last entry not followed) saw: the entry, that
// nothing is there, or nothing at all. Only "no such entry" and a folder on
// the way that is none show that nothing is there; a look that failed
// otherwise (no permission on a folder on the way, an error of the file
// system) saw nothing, and the entry may well be there.
struct Sighting {
    std::optional<EntryLook> entry;
    int error = 0; // why the look saw nothing; 0 when it saw the entry or its absence

    bool absent() const { return !entry && error == 0; }
    bool unseen() const { return error != 0; }
    // Why it saw nothing, as the system says it ("Permission denied").
    std::string why() const;
};
Sighting sight(const std::filesystem::path &path);

// Why what stands at `path` (a link followed), a file or a folder, cannot be
// opened for reading, as the system's error ("Permission denied"); 0 when it
// can, or when nothing is there. Anything else there (a device, a FIFO, a
// socket) is never opened, and gives 0 too.
int openingError(const std::filesystem::path &path);

// The folder `name` of the open folder `parent`, opened without following
// a link; -1 when it is none (the caller closes it).
int openFolderAt(int parent, const std::string &name);
// The folder at `path`, a link to it followed; -1 when it is none.
int openFolder(const std::filesystem::path &path);

// A file read whole, but never further than a limit: its text, or why there
// is none.
struct BoundedRead {
    enum class Fault { none, missing, notRegularFile, unreadable, tooLarge };
    std::string text;
    Fault fault = Fault::none;
    int error = 0; // the system's error for `unreadable`
};
// Reads a regular file (links followed) of at most `limit` bytes; a FIFO or
// a device is never waited on, and a longer file never read.
BoundedRead readBounded(const std::filesystem::path &path, std::size_t limit);

// True for a regular file (after symbolic links) that this user may execute,
// at an absolute path: a relative one would depend on the current folder,
// where anything may lie.
bool isExecutableFile(const std::filesystem::path &path);

// The folders of the PATH environment variable, in order, empty entries left
// out (the caller decides what to do with relative ones).
std::vector<std::filesystem::path> searchPathFolders();

// The file's modification time (symbolic links followed) in seconds since
// 1970, with its fraction; 0 when there is no such file.
double modificationTime(const std::filesystem::path &path);

// Makes one new owner-only folder (mode 0700) at `path`, exclusively: a
// folder or file already there, or a symbolic link, is an error. Missing
// parent folders are made first. Throws std::system_error on failure.
void createPrivateFolder(const std::filesystem::path &path);

// Writes a new file at `path` holding `data`, with exactly the permissions
// `mode` (the umask does not take any away). The file is created exclusively
// and a symbolic link is not followed: anything already at `path` is an
// error, so nobody can slip a file or link of their own in its place. A file
// that cannot be written whole is removed. Throws std::system_error.
void createNewFile(const std::filesystem::path &path, std::string_view data, unsigned mode);

enum class Durability { cached, synced };

// The permissions a new file or folder gets: `full` (0666 for a file, 0777
// for a folder) less the process's umask.
unsigned usualMode(unsigned full);

// Why a replacement refused what stands at its path: an error code whose
// message completes "Cannot write <path>: ".
enum class Refusal {
    notRegularFile = 1, // a file was to be replaced
    notFolder,          // a folder was to be written into
    changedSince,       // it no longer holds what its writer read there
};
std::error_code errorCode(Refusal refusal);

// Makes every replacement in this process from now on act as on a file
// system that can only rename (FAT, some network file systems): no exchange
// of two names in one step, no name taken only while it is free, no file
// made without a name. False, the default, uses what the file system has.
// For tests of what such a file system allows.
void setRenameOnly(bool renameOnly);

// A file written whole before it takes the place of `path`, so that neither
// a reader, a failure nor a killed process ever finds it half written: the
// bytes go to an owner-only temporary file, locked before its name can be
// seen, which `commit` renames over `path`. Whatever stood at `path`, a file
// or another name of one (a hard link), is replaced and never written into,
// and it stays as it was until the commit. Dropped without a commit, the
// replacement removes its temporary file. A file that was there keeps its
// permissions; a new one gets the usual ones (0666 less the umask). The
// temporary file's name is never made from the target's (`temporaryPath`),
// so that a file of the longest name a folder allows can be replaced too.
class ReplacementFile {
  public:
    enum class Target {
        // `path` itself is replaced, whatever it is (a symbolic link too).
        asNamed,
        // A symbolic link is followed and the file it names is replaced; a
        // device or FIFO there (/dev/null, /dev/stdout) cannot be replaced
        // and is written directly.
        followed,
        // Only a regular file is replaced, or a symbolic link as itself
        // (never what it leads to). Anything else there (a folder, a device,
        // a FIFO, a socket) is refused with `Refusal::notRegularFile`
        // without ever being opened: a received folder may hold a device
        // node or a FIFO under a file's name.
        regularFile,
    };

    // Creates the temporary file beside the target, or in `temporaryFolder`
    // when that is on the target's own file system (`temporaryFolderFor`).
    // Throws std::system_error when it cannot be created (a missing folder,
    // no permission).
    explicit ReplacementFile(const std::filesystem::path &path, Target target = Target::asNamed,
                             const std::optional<std::filesystem::path> &temporaryFolder = {});
    ~ReplacementFile();
    ReplacementFile(ReplacementFile &&other) noexcept;
    ReplacementFile &operator=(ReplacementFile &&) = delete;

    // The permissions the file gets in place of those above (`mode`, less
    // nothing: the caller takes the umask away).
    void setPermissions(unsigned mode) { mode_ = mode; }

    // The open temporary file, for writers that write themselves.
    int descriptor() const { return fd_; }
    // Appends the bytes. Throws std::system_error.
    void write(std::string_view data);
    // Sets the permissions, flushes the bytes to the disk when `synced` and
    // puts the file in place. Throws std::system_error; the old file then
    // stays and the temporary file goes.
    void commit(Durability durability);
    // The same, only over what its writer read at the target: the regular
    // file holding `was`, or no file at all when `was` is absent, so that
    // what another program wrote there since is never replaced unseen. The
    // check is made in the same step as the replacement: a new file takes
    // the name only while it is free, and otherwise the new file is
    // exchanged with the regular file there, which is looked at once it is
    // out and swapped back unless it holds `was`. Where the file system
    // cannot do either, or a symbolic link stands at the target, `lastLook`
    // runs just before a plain rename instead, as late as it can, and throws
    // to give the replacement up. What stands at the target otherwise is
    // refused with `Refusal::changedSince`; other failures throw
    // std::system_error. The old file then stays and the temporary file goes.
    void commitOver(const std::optional<std::string> &was, Durability durability,
                    const std::function<void()> &lastLook);

  private:
    int prepare(Durability durability);
    bool exchangeOver(const std::string &was, int lock);

    std::filesystem::path target_;
    std::filesystem::path temporary_; // empty when writing directly into a device
    int fd_ = -1;
    unsigned mode_ = 0;
};

// Removes the regular file at `path` only while it holds `was`, as
// `ReplacementFile::commitOver` replaces one: the file is moved aside (into
// `temporaryFolder` when that is on the file's own file system, else beside
// it: `temporaryFolderFor`) in one step, looked at there, and put
// back unless it holds `was`. Where the file system cannot move it aside
// only while the name there is free, or a symbolic link stands at `path`,
// `lastLook` runs just before the file is removed instead. Throws
// std::system_error: `Refusal::changedSince` when it held something else,
// the system's error when it could not be removed (it then stays).
void removeOver(const std::filesystem::path &path, const std::string &was,
                const std::optional<std::filesystem::path> &temporaryFolder,
                const std::function<void()> &lastLook);

// The folder where the temporary file that becomes the file at `path` is
// made: `preferred` (a folder no version looks into) when it lies on the same
// mounted file system as the folder of `path`, and otherwise that folder
// itself, for a file is renamed into place only within one mount. A folder
// that cannot be looked at is taken as it is given.
std::filesystem::path temporaryFolderFor(const std::filesystem::path &path,
                                         const std::optional<std::filesystem::path> &preferred);

// A new name for a temporary file in `folder`: ".plumet.tmp-" and eight
// random hexadecimal digits. It is never made from the name of the file it
// is to become, which may take all the room a name has (255 bytes).
std::filesystem::path temporaryPath(const std::filesystem::path &folder);

// Whether `name` is one `temporaryPath` makes.
bool isTemporaryName(std::string_view name);

// Makes a new temporary file in `folder` under a name of `temporaryPath`'s,
// exclusively and owner-only, and locks it (flock) before any clean-up can
// find it under that name: while the descriptor returned, or another of the
// same open file, lives, `removeLeftover` never takes the file for a killed
// writer's. Sets `name`; the descriptor is the caller's to close. Throws
// std::system_error naming `reported` when no file can be made.
int createTemporaryFile(const std::filesystem::path &folder, std::filesystem::path &name,
                        const std::filesystem::path &reported);

// The name of the file whose replacement, by an earlier version, named its
// temporary file `name` (that name, ".tmp-" and eight hexadecimal digits);
// absent for any other name.
std::optional<std::string_view> replacedName(std::string_view name);

// Removes the entry at `path`, a replacement's temporary file by its name,
// when its process was killed before it took its place: a regular file that
// no live replacement holds locked. Anything else there (a folder, a link,
// a FIFO or a device node, which is never opened) stays.
void removeLeftover(const std::filesystem::path &path);

// Removes the regular file at `path` when no process has it open, as the
// system tells by granting a write lease on it (which it grants only then,
// and only to the file's owner): a file another program still writes
// stays, and so does one on a file system without leases. Anything else
// there is never opened, and stays. Whether it was removed.
bool removeUnopened(const std::filesystem::path &path);

// Removes what replacements of `path` left beside it when their process was
// killed: `removeLeftover` of every entry of its folder named as a
// temporary file (`isTemporaryName`: whichever file it was to become, it is
// nobody's now unless a live replacement holds it), and of those an earlier
// version named after `path`.
void removeLeftoverReplacements(const std::filesystem::path &path);
// The same in `folder`, the earlier version's for every file whose name
// `replaced` accepts.
void removeLeftoverReplacements(const std::filesystem::path &folder,
                                const std::function<bool(std::string_view name)> &replaced);

// A folder to write files into at `path`: made, with missing parent
// folders, when nothing is there; a symbolic link there is replaced by a new
// folder (what it leads to is never written into); anything else is refused
// with `Refusal::notFolder`, never opened. Throws std::system_error
// (std::filesystem::filesystem_error when the folder cannot be made).
void prepareFolder(const std::filesystem::path &path);

// Removes from `folder` each regular file whose name `named` accepts, by its
// name from the folder itself, opened without following a link: a link, a
// folder or anything else of such a name stays, and so does a file that
// cannot be removed.
void removeRegularFiles(const std::filesystem::path &folder,
                        const std::function<bool(std::string_view name)> &named);

// Replaces the file at `path` with `data` in one step, as a ReplacementFile
// of the path as named does (the temporary file beside it, or in
// `temporaryFolder` on its own file system). `synced` also flushes the bytes to the disk before the
// rename. Throws std::system_error on failure and leaves no temporary file
// behind.
void writeAtomically(const std::filesystem::path &path, std::string_view data,
                     Durability durability = Durability::cached,
                     const std::optional<std::filesystem::path> &temporaryFolder = {});

// Flushes everything written to the file system that holds `folder` to the
// disk (syncfs): one flush for many new files instead of one each. Throws
// std::system_error on failure.
void flushFileSystem(const std::filesystem::path &folder);

// A lock as git takes its own: the file "<target>.lock", made only while no
// entry of that name is there (a link never followed), tells every program
// that keeps to git's rule that `target` is being written. The new contents
// go into it, and renaming it over `target` puts them in place and lets go
// in one step; dropped before that, it is removed, and `target` stays as it
// was. A process killed while it holds one leaves it behind, as git's own
// do: a program that finds it cannot tell whether its owner still works.
class LockFile {
  public:
    // Takes the lock of `target`; absent when something is at its name (the
    // lock is held). Throws std::system_error when it cannot be made for any
    // other reason (no such folder, no permission). While this process holds
    // it, it also holds an advisory lock (flock) on it, which the system
    // lets go of when the process ends, however it ends.
    static std::optional<LockFile> take(const std::filesystem::path &target);
    // Takes over the lock of `target` that a process of this kind left when
    // it was killed: the regular file at its name, when no live process
    // holds it as `take` does and `left` tells by its stamp that it is the
    // one such a process left (git's own processes hold theirs without an
    // advisory lock, so only a note of the killed process's can tell). The
    // lock is then this one's, holding what it held. Absent otherwise.
    static std::optional<LockFile>
    takeLeftBehind(const std::filesystem::path &target,
                   const std::function<bool(const FileStamp &stamp)> &left);
    ~LockFile();
    LockFile(LockFile &&other) noexcept;
    LockFile &operator=(LockFile &&) = delete;

    const std::filesystem::path &path() const { return lock_; }
    // The lock file's stamp as it is now.
    FileStamp stamp() const;
    // Gives the lock file a second name at `second` (a hard link): while that
    // name lives, so does the file, with its number, whatever becomes of the
    // lock's own name, and no other file can ever be given that number. False
    // when the file system has no such names, or something is at `second`.
    bool nameAlso(const std::filesystem::path &second) const;

    // Makes `data` all that the lock file holds. Throws std::system_error.
    void write(std::string_view data);
    // Renames the lock file over the target, which then holds what was
    // written, and lets go. Throws std::system_error when it cannot; the lock
    // file is then removed and the target stays as it was.
    void commit();

  private:
    LockFile(std::filesystem::path target, std::filesystem::path lock, int fd);

    std::filesystem::path target_;
    std::filesystem::path lock_; // empty once let go
    int fd_ = -1;
};

// An exclusive advisory lock (flock) on a lock file, held from construction
// until destruction. The file is created when missing. Another process that
// asks for the same lock waits until this one lets go. Throws
// std::system_error when the lock file cannot be opened.
class FileLock {
  public:
    explicit FileLock(const std::filesystem::path &lockFile);
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

  private:
    int fd_ = -1;
};

// An exclusive advisory lock (flock) on a folder itself, held from
// construction until destruction; nothing is written into the folder. Each
// lock opens the folder anew, so two locks exclude each other whether they
// are in two processes or in two threads of one process; the second waits
// until the first lets go. Throws std::system_error when the folder cannot be
// opened (a symbolic link to a folder is followed).
class FolderLock {
  public:
    explicit FolderLock(const std::filesystem::path &folder);
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

  private:
    int fd_ = -1;
};

} // namespace FileSystem

} // namespace plumet
