#pragma once

#include "Base/ReceivedLimits.hpp"

#include "History/Snapshot/SnapshotEntries.hpp"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace plumet {

// The snapshot store's "log.json": a JSON array of entries, oldest first,
// each an object with "id", "date" (seconds since 1970), "message" and
// "files"; other keys are ignored.
namespace SnapshotLog {

using Entries = SnapshotEntries;

// The entries of a log text; absent when it is not such an array.
std::optional<Entries> decode(std::string_view text);

// The log text, compact, dates with their microseconds.
std::string encode(const Entries &entries);

// What reading the log found: none there, a log that is there and cannot be
// read (no permission, an I/O error, something else than a file: `reason`
// says which), one that does not decode, or its entries.
struct ReadResult {
    enum class Status { missing, unreadable, damaged, read } status = Status::missing;
    std::shared_ptr<const Entries> entries; // set when read
    std::string reason;                     // set when unreadable
};

// The largest log that is read, in bytes: a log names every file of every
// version, some hundred bytes each, so this is some fifty thousand versions
// of a picture book of fifty files (a version for each run and each edit,
// hundreds a day while a book is being made), or a hundred of the largest
// book. A larger one, as a received book may bring, reads as damaged
// without being read. Read, it takes its own size while it is decoded and
// a fraction of it once decoded (SnapshotEntries).
inline constexpr std::size_t largestLog = ReceivedLimits::largestLog;

// Reads a log file. A log read before and unchanged since (the same file, size
// and times, which settled before that read; else the same bytes) is not
// decoded again: a long history is listed after every change and must not be
// decoded whole each time.
ReadResult read(const std::filesystem::path &logFile);

// Writes a log file in one step (flushed to the disk) and remembers its
// entries as its contents.
void write(const std::filesystem::path &logFile, Entries entries);

// Dates as the log stores them.
std::chrono::system_clock::time_point fromSeconds(double seconds);
double toSeconds(std::chrono::system_clock::time_point date);

} // namespace SnapshotLog

} // namespace plumet
