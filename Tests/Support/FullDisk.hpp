#pragma once

// Writes that fail as they do when a disk fills up, for the tests of what a
// writer then leaves and says.

#include <csignal>
#include <cstddef>
#include <filesystem>
#include <string>

#include <sys/mount.h>
#include <sys/resource.h>

namespace plumet::testing {

// A limit on the size of the files this process writes, while the object
// lives: a write past it fails with EFBIG ("File too large") as a write to a
// full disk fails with ENOSPC, and SIGXFSZ, which would end the process, is
// ignored meanwhile. Works for any user.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limit{bytes, saved_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        handler_ = std::signal(SIGXFSZ, SIG_IGN);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, handler_);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

  private:
    rlimit saved_{};
    void (*handler_)(int) = SIG_DFL;
};

// A mount on `at` while the object lives. Only a privileged user may mount;
// `mounted()` is false otherwise, and the test is skipped.
class Mount {
  public:
    Mount(const std::string &source, const std::filesystem::path &at, const char *type,
          unsigned long flags, const std::string &options = {})
        : at_(at) {
        mounted_ = ::mount(source.c_str(), at.c_str(), type, flags,
                           options.empty() ? nullptr : options.c_str()) == 0;
    }
    ~Mount() {
        if (mounted_)
            ::umount2(at_.c_str(), MNT_DETACH);
    }
    Mount(const Mount &) = delete;
    Mount &operator=(const Mount &) = delete;

    bool mounted() const { return mounted_; }

  private:
    std::filesystem::path at_;
    bool mounted_ = false;
};

// A small memory file system of `bytes` mounted on the folder `at` (made
// when missing) while the object lives: a write beyond its size fails with
// ENOSPC, "No space left on device".
class SmallDisk : public Mount {
  public:
    SmallDisk(const std::filesystem::path &at, std::size_t bytes)
        : Mount("tmpfs", made(at), "tmpfs", MS_NOSUID | MS_NODEV,
                "size=" + std::to_string(bytes) + ",mode=0755") {}

  private:
    static const std::filesystem::path &made(const std::filesystem::path &at) {
        std::filesystem::create_directories(at);
        return at;
    }
};

// The file `file` seen also at the existing file `at` while the object
// lives: `at` then lies on the file system of `file`.
class BoundFile : public Mount {
  public:
    BoundFile(const std::filesystem::path &file, const std::filesystem::path &at)
        : Mount(file.string(), at, nullptr, MS_BIND) {}
};

} // namespace plumet::testing
