#pragma once

#include <utility>

#include <unistd.h>

namespace plumet {

// Owns a POSIX file descriptor and closes it when it goes out of scope.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;

    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    // Closes now and returns close()'s result: a delayed write error may only
    // show here, so writers must look at it.
    int close() { return ::close(release()); }

  private:
    int fd_;
};

} // namespace plumet
