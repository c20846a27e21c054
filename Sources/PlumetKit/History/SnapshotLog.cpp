/*
 * Converts log dates between time points and JSON seconds, decodes log text straight from parser
 * events into entries, encodes entries back as compact JSON, and reads and writes log files
 * through a small per-process cache. Each cache entry pairs a path with the file stamp and the
 * shared decoded entries. `read` checks the cache against the file's current stamp before reading
 * and decoding. Both a successful `read` and `write` call `remember`, so a later read of an
 * unchanged file skips decoding. The cache is shared process state guarded by `cacheMutex`.
 */
#include "History/SnapshotLog.hpp"

#include "History/Version.hpp"
#include "Platform/FileSystem.hpp"
#include "Platform/JSON.hpp"

#include <cmath>
#include <mutex>

namespace plumet {

using Clock = std::chrono::system_clock;

// Whole microseconds survive the round trip through a JSON number exactly.
Clock::time_point SnapshotLog::fromSeconds(double seconds) {
    // The decoder calls this only after `isVersionDate`, so seconds stay within ±9.2e9 and times
    // 1e6 stays far inside a long long; for example, 1.0000004 rounds to 1000000 µs.
    auto micros = std::chrono::microseconds(std::llround(seconds * 1e6));
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(micros));
}

double SnapshotLog::toSeconds(Clock::time_point date) {
    // `duration_cast` truncates toward zero, so any part of a microsecond is dropped before the
    // division.
    auto micros = std::chrono::duration_cast<std::chrono::microseconds>(date.time_since_epoch());
    return static_cast<double>(micros.count()) / 1e6;
}

namespace {

// Decodes the log straight from the parser's events, without building the
// whole document first. Any value of the wrong type, a missing key or a
// syntax error makes the whole log undecodable.
class LogDecoder : public JSON::Events {
  public:
    SnapshotLog::Entries entries;
    // `decode` accepts a log only once this is set, which happens when the outermost array closes.
    bool done = false;

    bool null() override { return scalar(); }
    bool boolean(bool) override { return scalar(); }
    bool number(double value) override {
        // Only a number under "date" in an entry is a date; a date given as text fails in
        // `string`'s default case.
        if (depth_ == 2 && field_ == Field::date) {
            if (!isVersionDate(value))
                return false;
            entry_.date = SnapshotLog::fromSeconds(value);
            has_ |= dateBit;
            return true;
        }
        return scalar();
    }

    bool string(std::string &value) override {
        // A file's digest. With a repeated file name, `insert_or_assign` keeps the last digest.
        if (depth_ == 3 && inFiles_) {
            entry_.files.insert_or_assign(fileKey_, std::move(value));
            return true;
        }
        // Text deeper than an entry lies inside an ignored value; text as an array element or at
        // the top level is refused.
        if (depth_ != 2)
            return depth_ > 2;
        // `field_` is set by the preceding `key` call; text under "date" or "files" reaches
        // `default` and fails.
        switch (field_) {
        case Field::id:
            entry_.id = std::move(value);
            has_ |= idBit;
            return true;
        case Field::message:
            entry_.message = std::move(value);
            has_ |= messageBit;
            return true;
        case Field::other:
            return true;
        default:
            return false;
        }
    }

    bool startObject() override {
        if (depth_ == 1) {
            entry_ = SnapshotEntry{};
            has_ = 0;
            depth_ = 2;
            return true;
        }
        if (depth_ == 2) {
            // A second "files" key clears the map, so only the last "files" object counts.
            if (field_ == Field::files) {
                entry_.files.clear();
                has_ |= filesBit;
                inFiles_ = true;
                depth_ = 3;
                return true;
            }
            // An object as the value of "id", "date" or "message" is refused.
            if (field_ != Field::other)
                return false;
        }
        // An object as a file's digest is refused, as is a top-level object.
        if (depth_ == 3 && inFiles_)
            return false;
        if (depth_ == 0)
            return false;
        // Nesting inside an ignored value only counts depth, and `inFiles_` stays false, so deeper
        // keys and values are skipped.
        ++depth_;
        return true;
    }

    bool key(std::string &name) override {
        if (depth_ == 2) {
            field_ = name == "id"        ? Field::id
                     : name == "date"    ? Field::date
                     : name == "message" ? Field::message
                     : name == "files"   ? Field::files
                                         : Field::other;
        } else if (depth_ == 3 && inFiles_) {
            fileKey_ = std::move(name);
        }
        return true;
    }

    bool endObject() override {
        if (depth_ == 2) {
            // All four keys are required; an entry with id, date and message but no files has
            // `has_` 7, not 15, and fails the whole log.
            if (has_ != allBits)
                return false;
            entries.push_back(std::move(entry_));
            depth_ = 1;
            return true;
        }
        // Closing the files object returns to depth 2, where the entry's other keys continue.
        if (depth_ == 3 && inFiles_)
            inFiles_ = false;
        --depth_;
        return true;
    }

    bool startArray() override {
        if (depth_ == 0) {
            depth_ = 1;
            return true;
        }
        // An array is refused as an entry, as the value of a known key, or as a digest; elsewhere
        // it nests as an ignored value.
        if (depth_ == 1 || (depth_ == 2 && field_ != Field::other) || (depth_ == 3 && inFiles_))
            return false;
        ++depth_;
        return true;
    }

    bool endArray() override {
        if (depth_ == 1)
            done = true;
        --depth_;
        return true;
    }

  private:
    enum class Field { id, date, message, files, other };
    static constexpr unsigned idBit = 1, dateBit = 2, messageBit = 4, filesBit = 8;
    static constexpr unsigned allBits = idBit | dateBit | messageBit | filesBit;

    // A value that is neither text nor number: fine only where it is ignored.
    bool scalar() const {
        // At entry level, such a value is accepted only under an unknown key; at depth 0 or 1 it
        // is refused.
        if (depth_ == 2)
            return field_ == Field::other;
        return depth_ > 2 && !(depth_ == 3 && inFiles_);
    }

    int depth_ = 0; // 1: in the log's array, 2: in an entry, 3 and more: in a value
    // This tells the files map at depth 3 apart from depth 3 inside an ignored value.
    bool inFiles_ = false;
    Field field_ = Field::other;
    unsigned has_ = 0;
    std::string fileKey_;
    SnapshotEntry entry_;
};

struct CachedLog {
    FileSystem::FileStamp stamp;
    std::shared_ptr<const SnapshotLog::Entries> entries;
};

// Logs read in this process, by path; a handful of books are open at most.
std::mutex cacheMutex;
// The key is the path's string, so two spellings of one file are cached apart.
std::map<std::string, CachedLog> cache;
constexpr std::size_t cacheLimit = 16;

void remember(const std::filesystem::path &logFile, const FileSystem::FileStamp &stamp,
              std::shared_ptr<const SnapshotLog::Entries> entries) {
    std::lock_guard lock(cacheMutex);
    // When the cache is full and the path is new, the entry with the smallest path string is
    // dropped, not the oldest one.
    if (cache.size() >= cacheLimit && cache.count(logFile.string()) == 0)
        cache.erase(cache.begin());
    cache[logFile.string()] = CachedLog{stamp, std::move(entries)};
}

} // namespace

std::optional<SnapshotLog::Entries> SnapshotLog::decode(std::string_view text) {
    LogDecoder decoder;
    bool parsed = JSON::read(text, decoder);
    // Both are needed: a syntax error, or text whose outer array never closed, yields nothing.
    if (!parsed || !decoder.done)
        return std::nullopt;
    return std::move(decoder.entries);
}

std::string SnapshotLog::encode(const Entries &entries) {
    // Keys in the order JSON objects keep them: sorted.
    JSON::Writer json;
    json.beginArray();
    for (const auto &entry : entries) {
        json.beginObject();
        json.key("date");
        // `toSeconds` keeps whole microseconds, which `fromSeconds` reads back when decoding.
        json.number(toSeconds(entry.date));
        json.key("files");
        json.beginObject();
        for (const auto &[file, digest] : entry.files) {
            json.key(file);
            json.string(digest);
        }
        json.end();
        json.key("id");
        json.string(entry.id);
        json.key("message");
        json.string(entry.message);
        json.end();
    }
    json.end();
    return json.text();
}

SnapshotLog::ReadResult SnapshotLog::read(const std::filesystem::path &logFile) {
    // Without a stamp, the cache is skipped and the file is read directly.
    auto current = FileSystem::stamp(logFile);
    if (current) {
        std::lock_guard lock(cacheMutex);
        auto found = cache.find(logFile.string());
        // A hit hands out the same shared entries object and does not decode again.
        if (found != cache.end() && found->second.stamp == *current)
            return ReadResult{ReadResult::Status::read, found->second.entries};
    }
    FileSystem::FileStamp stamp;
    // The stamp that is remembered is the one this read fills, not `current`.
    auto text = FileSystem::readRegularFile(logFile, &stamp);
    if (!text)
        return ReadResult{};
    auto entries = decode(*text);
    // A damaged log is not cached, so each read of it decodes it again.
    if (!entries)
        return ReadResult{ReadResult::Status::damaged, nullptr};
    auto shared = std::make_shared<const Entries>(std::move(*entries));
    remember(logFile, stamp, shared);
    return ReadResult{ReadResult::Status::read, shared};
}

void SnapshotLog::write(const std::filesystem::path &logFile, const Entries &entries) {
    FileSystem::writeAtomically(logFile, encode(entries), FileSystem::Durability::synced);
    // If no stamp can be taken after writing, nothing is remembered, and the next read decodes
    // from disk.
    if (auto stamp = FileSystem::stamp(logFile))
        remember(logFile, *stamp, std::make_shared<const Entries>(entries));
}

} // namespace plumet
