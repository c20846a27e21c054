#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

namespace plumet {

// A regular file's bytes, read whole into the process's own memory and kept
// for as long as the object lives. They are a copy: whatever another program
// does to the file afterwards (writes it in place, cuts it short, removes it)
// never reaches them, as it would reach the pages of a mapped file, whose
// lost end ends the process with a bus error when read.
//
// Files read this way lie one after another in large regions of memory meant
// for huge pages. Fresh memory faulted in four kilobytes at a time cost more
// than the reading itself when a process keeps many files for long (a book's
// picture analyses). A region goes when the last file read into it does, but
// the one being filled, which is filled again from its start instead. Where
// no region can be had, a file is read into memory of its own.
class FileBytes {
    // Where `read` put the bytes, and what holds them (a region, or memory
    // of the file's own); only it makes one.
    struct Placed {
        std::shared_ptr<const void> holder;
        std::span<const std::uint8_t> bytes;
        bool inRegion = false;
    };

  public:
    // The file's bytes; null when it is missing, not a regular file, empty,
    // larger than `maxBytes`, cannot be read, or changed its size while it
    // was read (another program writing it: what was read is no state the
    // file was ever in).
    static std::shared_ptr<const FileBytes> read(const std::filesystem::path &path,
                                                 std::size_t maxBytes);

    explicit FileBytes(Placed placed) : placed_(std::move(placed)) {}
    FileBytes(const FileBytes &) = delete;
    FileBytes &operator=(const FileBytes &) = delete;
    ~FileBytes();

    std::span<const std::uint8_t> bytes() const { return placed_.bytes; }

  private:
    Placed placed_;
};

} // namespace plumet
