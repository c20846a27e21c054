#include "History/Snapshot/SnapshotLog.hpp"

#include "History/Version.hpp"
#include "Platform/FileSystem.hpp"
#include "Platform/JSON.hpp"

#include <cerrno>
#include <cmath>
#include <mutex>
#include <system_error>

namespace plumet {

using Clock = std::chrono::system_clock;

// Whole microseconds survive the round trip through a JSON number exactly.
Clock::time_point SnapshotLog::fromSeconds(double seconds) {
    auto micros = std::chrono::microseconds(std::llround(seconds * 1e6));
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(micros));
}

double SnapshotLog::toSeconds(Clock::time_point date) {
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
    bool done = false;

    bool null() override { return scalar(); }
    bool boolean(bool) override { return scalar(); }
    bool number(double value) override {
        if (depth_ == 2 && field_ == Field::date) {
            if (!isVersionDate(value))
                return false;
            date_ = SnapshotLog::fromSeconds(value);
            has_ |= dateBit;
            return true;
        }
        return scalar();
    }

    bool string(std::string &value) override {
        if (depth_ == 3 && inFiles_) {
            entries.addFile(fileKey_, value);
            return true;
        }
        if (depth_ != 2)
            return depth_ > 2;
        switch (field_) {
        case Field::id:
            id_ = value;
            has_ |= idBit;
            return true;
        case Field::message:
            message_ = value;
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
            has_ = 0;
            depth_ = 2;
            return true;
        }
        if (depth_ == 2) {
            if (field_ == Field::files) {
                entries.dropFiles(); // of "files" given twice, the last holds
                has_ |= filesBit;
                inFiles_ = true;
                depth_ = 3;
                return true;
            }
            if (field_ != Field::other)
                return false;
        }
        if (depth_ == 3 && inFiles_)
            return false;
        if (depth_ == 0)
            return false;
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
            fileKey_ = name;
        }
        return true;
    }

    bool endObject() override {
        if (depth_ == 2) {
            if (has_ != allBits)
                return false;
            entries.endEntry(id_, date_, message_);
            depth_ = 1;
            return true;
        }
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
        if (depth_ == 2)
            return field_ == Field::other;
        return depth_ > 2 && !(depth_ == 3 && inFiles_);
    }

    int depth_ = 0; // 1: in the log's array, 2: in an entry, 3 and more: in a value
    bool inFiles_ = false;
    Field field_ = Field::other;
    unsigned has_ = 0;
    // The entry being read: its files go to `entries` as they come, which
    // holds what the entry before does not hold already.
    std::string id_, message_;
    std::chrono::system_clock::time_point date_;
    std::string fileKey_;
};

// A log as read, or written, by this process. Its stamp proves what the file
// holds only once it settled before it was read: a log written again within
// its file system's time step (another writer's commit on a file system of
// whole or two seconds) may keep its stamp, and then only its bytes tell.
struct CachedLog {
    FileSystem::FileStamp stamp;
    long long readAt = 0; // by the stamp clock, before the stamp was read
    std::shared_ptr<const SnapshotLog::Entries> entries;
    std::shared_ptr<const std::string> text; // kept while the stamp proves nothing

    bool proves() const { return FileSystem::settledBefore(stamp, readAt); }
};

// Logs read in this process, by path; a handful of books are open at most.
std::mutex cacheMutex;
std::map<std::string, CachedLog> cache;
constexpr std::size_t cacheLimit = 16;

void remember(const std::filesystem::path &logFile, CachedLog log) {
    if (log.proves())
        log.text.reset();
    std::lock_guard lock(cacheMutex);
    if (cache.size() >= cacheLimit && cache.count(logFile.string()) == 0)
        cache.erase(cache.begin());
    cache[logFile.string()] = std::move(log);
}

} // namespace

// About the length of the log's text: its texts, each file's quotes, colon
// and comma, and each entry's keys, date and punctuation.
static std::size_t encodedSize(const SnapshotLog::Entries &entries) {
    std::size_t size = 2;
    for (std::size_t index = 0; index < entries.size(); ++index) {
        size += 80 + entries.id(index).size() + entries.message(index).size();
        for (const SnapshotEntries::File &file : entries.files(index))
            size += 6 + entries.text(file.path).size() + entries.text(file.digest).size();
    }
    return size;
}

std::optional<SnapshotLog::Entries> SnapshotLog::decode(std::string_view text) {
    LogDecoder decoder;
    bool parsed = JSON::read(text, decoder);
    if (!parsed || !decoder.done)
        return std::nullopt;
    return std::move(decoder.entries);
}

std::string SnapshotLog::encode(const Entries &entries) {
    // Keys sorted, as every writer of the log has written them: the files
    // are held sorted by path.
    JSON::Writer json(encodedSize(entries));
    json.beginArray();
    for (std::size_t index = 0; index < entries.size(); ++index) {
        json.beginObject();
        json.key("date");
        json.number(toSeconds(entries.date(index)));
        json.key("files");
        json.beginObject();
        for (const SnapshotEntries::File &file : entries.files(index)) {
            json.key(entries.text(file.path));
            json.string(entries.text(file.digest));
        }
        json.end();
        json.key("id");
        json.string(entries.id(index));
        json.key("message");
        json.string(entries.message(index));
        json.end();
    }
    json.end();
    return json.finish();
}

SnapshotLog::ReadResult SnapshotLog::read(const std::filesystem::path &logFile) {
    // Taken before any stamp: a log written after it gets a newer time.
    const long long readAt = FileSystem::stampClock();
    std::optional<CachedLog> known;
    if (auto current = FileSystem::stamp(logFile)) {
        if (current->size > static_cast<long long>(largestLog))
            return ReadResult{ReadResult::Status::damaged, nullptr};
        std::lock_guard lock(cacheMutex);
        auto found = cache.find(logFile.string());
        if (found != cache.end() && found->second.stamp == *current) {
            if (found->second.proves())
                return ReadResult{ReadResult::Status::read, found->second.entries};
            known = found->second;
        }
    }
    CachedLog log{{}, readAt, nullptr, nullptr};
    auto text = FileSystem::readRegularFileStart(logFile, largestLog + 1, &log.stamp);
    if (!text) {
        std::error_code cause(errno, std::generic_category());
        // Only a log that is not there is an empty history: one that cannot
        // be read holds versions that a new log must not replace.
        std::error_code error;
        auto status = std::filesystem::symlink_status(logFile, error);
        if (status.type() == std::filesystem::file_type::not_found)
            return ReadResult{};
        std::string reason = status.type() == std::filesystem::file_type::none ? error.message()
                             : status.type() == std::filesystem::file_type::regular
                                 ? cause.message()
                                 : std::string("it is not a file");
        return ReadResult{ReadResult::Status::unreadable, nullptr, std::move(reason)};
    }
    if (text->size() > largestLog)
        return ReadResult{ReadResult::Status::damaged, nullptr};
    // The same bytes need no decoding: comparing them costs far less.
    if (known && known->text && *known->text == *text) {
        log.entries = known->entries;
    } else {
        auto entries = decode(*text);
        if (!entries)
            return ReadResult{ReadResult::Status::damaged, nullptr};
        log.entries = std::make_shared<const Entries>(std::move(*entries));
    }
    log.text = std::make_shared<const std::string>(std::move(*text));
    auto entries = log.entries;
    remember(logFile, std::move(log));
    return ReadResult{ReadResult::Status::read, entries};
}

void SnapshotLog::write(const std::filesystem::path &logFile, Entries entries) {
    // Dated before the write, the log's stamp proves nothing yet: until a
    // read finds these bytes again, another writer may have replaced them.
    const long long writtenAfter = FileSystem::stampClock();
    auto text = std::make_shared<const std::string>(encode(entries));
    FileSystem::writeAtomically(logFile, *text, FileSystem::Durability::synced);
    if (auto stamp = FileSystem::stamp(logFile))
        remember(logFile,
                 CachedLog{*stamp, writtenAfter,
                           std::make_shared<const Entries>(std::move(entries)), std::move(text)});
}

} // namespace plumet
