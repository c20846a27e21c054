#pragma once

#include "Base/FileStamp.hpp"

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace plumet {

// A regular file read once, from its start to its end, in chunks, by a
// reader that must know that the bytes it got are one state of the file: a
// picture of hundreds of megabytes is hashed or sent on without ever being
// held whole. The file is looked at when it is opened and again once its
// last byte is read: a file that ends short, grows, has other times or
// another size, or whose path names another file by then (one put in its
// place), is `changed`, and what was read of it must not be used.
class FileChunks {
  public:
    enum class Fault { none, missing, notRegularFile, unreadable, tooLarge, changed };

    // Opens the regular file at `path`, a symbolic link not followed and a
    // FIFO or a device never waited on. A file larger than `limit` is
    // `tooLarge` and never read.
    FileChunks(std::filesystem::path path, std::uint64_t limit);
    ~FileChunks();
    FileChunks(const FileChunks &) = delete;
    FileChunks &operator=(const FileChunks &) = delete;

    // The next bytes, valid until the next call; empty once all of the
    // file's bytes have come (the last look then made) or at a fault.
    std::string_view next();

    Fault fault() const { return fault_; }
    // The system's error, for `unreadable`.
    int error() const { return error_; }
    // The file as it was opened: its size is the count of bytes `next`
    // gives in all.
    const FileStamp &stamp() const { return stamp_; }
    // Every byte came and the file did not change: what was read is whole.
    bool whole() const { return fault_ == Fault::none && remaining_ == 0 && looked_; }

  private:
    void fail(Fault fault, int error = 0);
    void lookAgain();

    std::filesystem::path path_;
    int fd_ = -1;
    Fault fault_ = Fault::none;
    int error_ = 0;
    FileStamp stamp_;
    std::uint64_t remaining_ = 0;
    bool looked_ = false;
    std::vector<char> buffer_;
};

} // namespace plumet
