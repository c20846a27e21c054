#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plumet {

// One version as the snapshot store's log keeps it.
struct SnapshotEntry {
    std::string id;                             // 8 lower-case hex digits
    std::chrono::system_clock::time_point date; // whole microseconds
    std::string message;                        // every line of it
    std::map<std::string, std::string> files;   // relative path → SHA-256 hex

    bool operator==(const SnapshotEntry &) const = default;
};

// The entries of a snapshot log, oldest first, held in little memory. A log
// names every file of every version, and from one version to the next
// nearly all of those paths and digests are the same: each entry's texts
// are held as numbers of texts, one text's bytes after another, and a path
// or digest that the entry before it holds already is not held again. A log
// of a long history so takes a fraction of its own size, and one of texts
// that never repeat, as a received book may bring, a few times its size at
// most. The texts are found by the entry before, sorted by path, never by a
// hash that a crafted log could make collide.
class SnapshotEntries {
  public:
    // A file of a version: its path and digest, by text number.
    struct File {
        std::uint32_t path = 0;
        std::uint32_t digest = 0;

        bool operator==(const File &) const = default;
    };

    SnapshotEntries() = default;
    explicit SnapshotEntries(const std::vector<SnapshotEntry> &entries);

    // Adds an entry after the others (files added for one not ended are
    // forgotten).
    void append(const SnapshotEntry &entry);

    // Adds an entry after the others as a reader meets it, held as it comes:
    // its files one by one, in any order (of files with the same path, the
    // last holds), then the entry. `dropFiles` forgets the files added since
    // the last entry. Each throws std::length_error when the texts would
    // pass 4 GB.
    void addFile(std::string_view path, std::string_view digest);
    void dropFiles();
    void endEntry(std::string_view id, std::chrono::system_clock::time_point date,
                  std::string_view message);

    std::size_t size() const { return heads_.size(); }
    bool empty() const { return heads_.empty(); }

    std::string_view id(std::size_t index) const;
    std::chrono::system_clock::time_point date(std::size_t index) const;
    std::string_view message(std::size_t index) const;
    // By path, in the order of its bytes.
    std::span<const File> files(std::size_t index) const;
    std::string_view text(std::uint32_t number) const;

    // The entry with its texts copied out.
    SnapshotEntry entry(std::size_t index) const;
    std::vector<SnapshotEntry> all() const;

    // The first entry with the id.
    std::optional<std::size_t> find(std::string_view id) const;

    // The same entries, however their texts are held.
    bool operator==(const SnapshotEntries &other) const;

  private:
    struct Head {
        std::uint32_t id = 0;
        std::uint32_t message = 0;
        std::chrono::system_clock::time_point date;
        std::size_t filesEnd = 0; // the entry's files end there in `files_`
    };

    std::uint32_t add(std::string_view text);
    std::optional<File> lastFile(std::string_view path) const;
    std::size_t filesEnd() const { return heads_.empty() ? 0 : heads_.back().filesEnd; }

    std::string bytes_;               // every text, one after another
    std::vector<std::uint32_t> ends_; // text n is bytes_ from ends_[n - 1] (or 0) to ends_[n]
    std::vector<Head> heads_;
    std::vector<File> files_; // each entry's after the last's, then those of one being added
};

} // namespace plumet
