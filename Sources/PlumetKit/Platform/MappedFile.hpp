#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

namespace plumet {

// A regular file's bytes mapped read-only into memory, for as long as the
// object lives. Reading them copies nothing and takes no fresh memory: the
// pages are the system's cache of the file, shared with every reader.
//
// A file shortened while it is mapped would fault on reading its lost end,
// so only files that are never changed in place may be mapped: files that
// are only ever replaced whole (written beside and renamed over), which
// leaves the mapped file as it was.
class MappedFile {
    // What `open` mapped; only it makes one.
    struct Mapping {
        const std::uint8_t *data;
        std::size_t size;
    };

  public:
    // The mapped file; null when it is missing, not a regular file, empty,
    // larger than `maxBytes`, or cannot be mapped.
    static std::shared_ptr<const MappedFile> open(const std::filesystem::path &path,
                                                  std::size_t maxBytes);

    explicit MappedFile(Mapping mapping) : mapping_(mapping) {}
    MappedFile(const MappedFile &) = delete;
    MappedFile &operator=(const MappedFile &) = delete;
    ~MappedFile();

    std::span<const std::uint8_t> bytes() const { return {mapping_.data, mapping_.size}; }

  private:
    Mapping mapping_;
};

} // namespace plumet
