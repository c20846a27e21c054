/*
 * Replaces a file by writing the bytes into a uniquely named temporary file in the same folder,
 * syncing it, and renaming it over the target. TemporaryFile ties cleanup to scope: whenever write
 * throws, the descriptor is closed and the temporary file is unlinked before the exception leaves.
 * Failures become filesystem_error exceptions that carry the target path and errno.
 */
#include "Platform/AtomicFile.hpp"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace plumet::AtomicFile {

namespace {

// Closes the descriptor and removes the temporary file unless it was renamed.
class TemporaryFile {
  public:
    TemporaryFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;
    // Closes only if close() has not already run. Unlinks only if the rename did not happen, so a
    // failed write leaves no temporary file behind.
    ~TemporaryFile() {
        if (fd_ >= 0)
            ::close(fd_);
        if (!renamed_)
            ::unlink(path_.c_str());
    }
    int fd() const { return fd_; }
    const std::string &path() const { return path_; }
    int close() {
        int result = ::close(fd_);
        // Set to -1 so the destructor does not close the same descriptor number a second time.
        fd_ = -1;
        return result;
    }
    void markRenamed() { renamed_ = true; }

  private:
    int fd_;
    std::string path_;
    bool renamed_ = false;
};

} // namespace

[[noreturn]] static void fail(const std::string &what, const std::filesystem::path &path,
                              int error) {
    throw std::filesystem::filesystem_error(what, path,
                                            std::error_code(error, std::generic_category()));
}

// The process umask, read without changing it (umask(2) can only set it,
// which would race with other threads creating files).
static mode_t currentUmask() {
    // Reads the Linux procfs status line, for example "Umask:\t0022". stoul skips the tab and
    // parses base 8, giving 022. If the file or the line is missing or unreadable, the result
    // falls back to 022.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) != 0)
            continue;
        try {
            return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
        } catch (...) {
            break;
        }
    }
    return 022;
}

void write(const std::filesystem::path &path, std::string_view bytes) {
    std::filesystem::path folder = path.parent_path();
    if (folder.empty())
        folder = ".";
    // The pattern is ".<filename>.tmp-XXXXXX", in the target's own folder, so the rename stays on
    // one filesystem.
    std::string name = ".";
    name.append(path.filename().string());
    name.append(".tmp-XXXXXX");
    std::string pattern = (folder / name).string();
    // mkostemp rewrites the six X's inside `pattern` and creates the file exclusively, so
    // `pattern` then holds the real name. O_CLOEXEC keeps the descriptor out of child processes.
    int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        fail("cannot create a temporary file", path, errno);
    TemporaryFile temporary(fd, pattern);

    struct stat existing {};
    // The temporary file is created with mode 0600, hence the explicit fchmod. Example: a umask of
    // 022 gives 0644. An existing target keeps its full permission bits, special bits included.
    mode_t mode = 0666 & ~currentUmask();
    if (::stat(path.c_str(), &existing) == 0)
        mode = existing.st_mode & 07777;
    if (::fchmod(temporary.fd(), mode) != 0)
        fail("cannot set the permissions of a temporary file", path, errno);

    const char *data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        // Loops because write may store fewer bytes than asked, and retries when a signal
        // interrupts the call.
        ssize_t written = ::write(temporary.fd(), data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            fail("cannot write", path, errno);
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    // The data is flushed before the rename makes the new content visible under the target's name.
    if (::fdatasync(temporary.fd()) != 0)
        fail("cannot write", path, errno);
    // The result of close is checked too, because a write error can be reported there.
    if (temporary.close() != 0)
        fail("cannot write", path, errno);
    if (::rename(temporary.path().c_str(), path.c_str()) != 0)
        fail("cannot replace", path, errno);
    // Marked only after a successful rename. If the rename fails, the destructor removes the
    // temporary file.
    temporary.markRenamed();
}

} // namespace plumet::AtomicFile
