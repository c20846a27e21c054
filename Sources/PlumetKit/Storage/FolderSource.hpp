#pragma once

#include "Base/ReceivedLimits.hpp"
#include "Storage/BookSource.hpp"

#include <cstdint>
#include <filesystem>

namespace plumet {

// A `BookSource` over a book folder on disk. It holds only the path and reads
// the disk at every call, so it sees the folder as it is at that moment.
class FolderSource : public BookSource {
  public:
    explicit FolderSource(std::filesystem::path root) : root_(std::move(root)) {}

    const std::filesystem::path &root() const noexcept { return root_; }

    // The largest file `data` reads: far more than any book file holds, so
    // that a received book's file of gigabytes (a sparse one costs nothing to
    // send) is never read whole.
    static constexpr std::uintmax_t largestFile = ReceivedLimits::largestBookFile;

    // Absent when the file is missing, unreadable, not a regular file or
    // larger than `largestFile`, and for a path that is absolute or steps
    // out with "..". Throws BookIOError
    // for a path that leads out of the book through a symbolic link.
    std::optional<std::string> data(const std::string &path) const override;

    // Hidden entries included; empty on any failure. Throws BookIOError for
    // a folder that leads out of the book through a symbolic link.
    std::vector<std::string> list(const std::string &path) const override;

  private:
    std::filesystem::path root_;
};

} // namespace plumet
