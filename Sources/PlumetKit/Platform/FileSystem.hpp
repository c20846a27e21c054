#pragma once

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

// What tells one state of a file from another without reading it: which file
// it is and its size and times. A file replaced by a rename, or written to,
// gets a different stamp.
struct FileStamp {
    unsigned long long device = 0;
    unsigned long long inode = 0;
    long long size = 0;
    long long modified = 0; // nanoseconds since 1970
    long long changed = 0;  // nanoseconds since 1970

    bool operator==(const FileStamp &) const = default;
};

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

// The stamp of a regular file; absent when there is none (a symbolic link is
// not followed).
std::optional<FileStamp> stamp(const std::filesystem::path &path);

// The stamp of whatever the path names, a link followed to its end (a file
// edited through a link changes it); absent when nothing is there.
std::optional<FileStamp> stampOfTarget(const std::filesystem::path &path);

// The stamps of everything below `folder` but folders (a link as itself, never
// followed), by path from it with "/" between names, an entry named `skip` at
// the top left out. Absent when a folder below cannot be read through, or a
// folder below holds an entry named `skip`.
std::optional<std::map<std::string, FileStamp>> stampsBelow(const std::filesystem::path &folder,
                                                            std::string_view skip);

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
    notFolder,          // a folder was to be replaced
    holdsFolder,        // a folder to be replaced holds a folder of its own
    otherFileSystem,    // it, or a file in it, lies on another file system
};
std::error_code errorCode(Refusal refusal);

// A file written whole before it takes the place of `path`, so that neither
// a reader, a failure nor a killed process ever finds it half written: the
// bytes go to an owner-only temporary file, created exclusively, which
// `commit` renames over `path`. Whatever stood at `path`, a file or another
// name of one (a hard link), is replaced and never written into, and it stays
// as it was until the commit. Dropped without a commit, the replacement
// removes its temporary file. A file that was there keeps its permissions; a
// new one gets the usual ones (0666 less the umask).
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
    // (which must be on the same file system). Throws std::system_error when
    // it cannot be created (a missing folder, no permission).
    explicit ReplacementFile(const std::filesystem::path &path, Target target = Target::asNamed,
                             const std::optional<std::filesystem::path> &temporaryFolder = {});
    ~ReplacementFile();
    ReplacementFile(ReplacementFile &&other) noexcept;
    ReplacementFile &operator=(ReplacementFile &&) = delete;

    // The open temporary file, for writers that write themselves.
    int descriptor() const { return fd_; }
    // Appends the bytes. Throws std::system_error.
    void write(std::string_view data);
    // Sets the permissions, flushes the bytes to the disk when `synced` and
    // puts the file in place. `lastLook`, when given, runs once the bytes
    // are whole, just before the file takes its place: a caller that must
    // not replace what another program wrote meanwhile looks there, as late
    // as it can, and throws to give the replacement up. Throws
    // std::system_error; the old file then stays and the temporary file goes.
    void commit(Durability durability, const std::function<void()> &lastLook = {});

  private:
    std::filesystem::path target_;
    std::filesystem::path temporary_; // empty when writing directly into a device
    int fd_ = -1;
    unsigned mode_ = 0;
};

// A folder filled whole before it takes the place of `path`, so that a
// reader, a failure or a killed process finds either the folder that was
// there or the whole new one, never a mix of the two: the files go into an
// owner-only temporary folder beside `path`, created exclusively, which
// `commit` exchanges with what stands at `path` in one step. What the old
// folder holds that the new one does not is carried over first as other
// names of the same files (hard links), so that only the files written here
// change. Only a folder is replaced, or a symbolic link as itself (never what
// it leads to); anything else at `path` is refused with `Refusal::notFolder`
// and never opened. A folder is replaced only while it holds nothing but
// files (links, FIFOs and device nodes count as files) on its own file
// system, that of the folder around it: one that holds a folder is refused
// with `Refusal::holdsFolder`, one that lies or holds a file on another file
// system (a mount point) with `Refusal::otherFileSystem`. Carrying a tree
// over would rebuild it without its owners and attributes, and removing the
// old tree could reach into a file system mounted below it; a hard link
// cannot cross into another file system at all. The old folder is then
// removed file by file from the folder itself, never through a link nor
// below it. Dropped without a commit, the replacement removes its temporary
// folder.
class ReplacementFolder {
  public:
    // Refuses a folder at `path` that cannot be replaced whole (see above)
    // before anything is written, makes the missing folders above `path`,
    // removes what earlier replacements of it left (see
    // `removeLeftoverReplacements`), then creates the temporary folder.
    // Throws std::filesystem::filesystem_error naming `path`.
    explicit ReplacementFolder(const std::filesystem::path &path);
    ~ReplacementFolder();
    ReplacementFolder(const ReplacementFolder &) = delete;
    ReplacementFolder &operator=(const ReplacementFolder &) = delete;

    // Writes the new file `name` holding `data` into the new folder, with the
    // usual permissions. Throws std::system_error.
    void add(const std::string &name, std::string_view data);
    // Checks the old folder again as the constructor did (it may have
    // changed meanwhile), carries over what only it holds, gives the new
    // folder the old one's permissions (or the usual ones), flushes it to the
    // disk when `synced` and exchanges the two; the old folder is then
    // removed. Throws std::filesystem::filesystem_error; the old folder then
    // stays as it was.
    void commit(Durability durability);

  private:
    std::filesystem::path target_;
    std::filesystem::path temporary_; // the new folder, or after the exchange the old one
    int fd_ = -1;                     // the new folder, locked while this replacement lives
};

// Removes what replacements of `path` (a ReplacementFile's temporary file, a
// ReplacementFolder's temporary folder) left beside it when their process was
// killed: the entries named after `path` that no live replacement holds. A
// folder left so holds only files of an unfinished replacement and other
// names of files that are still in place, so nothing else goes with it. It
// is removed file by file as a replaced folder is; one that holds a folder
// stays whole (a tree is never removed: a file system may be mounted below
// it), as does a leftover that cannot be removed.
void removeLeftoverReplacements(const std::filesystem::path &path);

// Replaces the file at `path` with `data` in one step, as a ReplacementFile
// of the path as named does (the temporary file beside it, or in
// `temporaryFolder`). `synced` also flushes the bytes to the disk before the
// rename. Throws std::system_error on failure and leaves no temporary file
// behind.
void writeAtomically(const std::filesystem::path &path, std::string_view data,
                     Durability durability = Durability::cached,
                     const std::optional<std::filesystem::path> &temporaryFolder = {});

// Flushes everything written to the file system that holds `folder` to the
// disk (syncfs): one flush for many new files instead of one each. Throws
// std::system_error on failure.
void flushFileSystem(const std::filesystem::path &folder);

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
