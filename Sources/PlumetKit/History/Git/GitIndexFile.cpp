#include "History/Git/GitIndexFile.hpp"

#include "History/VersionFiles.hpp"
#include "Platform/FileSystem.hpp"
#include "Platform/Hash.hpp"

#include <algorithm>
#include <cstring>
#include <tuple>

namespace plumet {

namespace {

// The flags of an entry (16 bits), and of its second, extended word.
constexpr unsigned assumeValidFlag = 0x8000;
constexpr unsigned extendedFlag = 0x4000;
constexpr unsigned stageMask = 0x3000;
constexpr unsigned nameMask = 0x0fff;
constexpr unsigned skipWorktreeFlag = 0x4000;
constexpr unsigned intentToAddFlag = 0x2000;

constexpr long long billion = 1'000'000'000;

// The modes git writes into an index, by their number.
struct Mode {
    std::uint32_t number;
    const char *text;
};
constexpr Mode modes[] = {
    {0100644, "100644"}, {0100755, "100755"}, {0120000, "120000"},
    {0160000, "160000"}, {0040000, "040000"},
};

std::uint32_t number(std::string_view bytes, std::size_t at, int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

void add(std::string &out, std::uint32_t value, int count) {
    for (int shift = (count - 1) * 8; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xff);
}

std::string binary(const std::string &hex) {
    std::string bytes;
    auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(digit(hex[i]) * 16 + digit(hex[i + 1]));
    return bytes;
}

// Seconds and nanoseconds of a time in nanoseconds since 1970, as the index
// keeps them; a time before 1970 as none.
std::pair<std::uint32_t, std::uint32_t> timeOf(long long nanoseconds) {
    if (nanoseconds < 0)
        return {0, 0};
    return {static_cast<std::uint32_t>(nanoseconds / billion),
            static_cast<std::uint32_t>(nanoseconds % billion)};
}

// git's own order of entries: by the bytes of the path (a shorter path
// before a longer one it begins), then by stage.
bool before(const GitIndexFile::Entry &a, const GitIndexFile::Entry &b) {
    int order = std::memcmp(a.path.data(), b.path.data(), std::min(a.path.size(), b.path.size()));
    if (order != 0)
        return order < 0;
    return std::tie(a.path, a.stage) < std::tie(b.path, b.stage);
}

// The number git writes before each path of version 4: how many bytes of
// the path before it to drop. Absent when it does not read.
std::optional<std::size_t> varint(std::string_view bytes, std::size_t &at) {
    if (at >= bytes.size())
        return std::nullopt;
    auto c = static_cast<unsigned char>(bytes[at++]);
    std::uint64_t value = c & 127;
    while (c & 128) {
        value += 1;
        if (value >> 50 || at >= bytes.size())
            return std::nullopt;
        c = static_cast<unsigned char>(bytes[at++]);
        value = (value << 7) + (c & 127);
    }
    return static_cast<std::size_t>(value);
}

// What decoding an index finds; any fault makes the whole index none.
class Reader {
  public:
    Reader(std::string_view body, unsigned version, std::size_t idSize)
        : body_(body), version_(version), idSize_(idSize) {}

    std::optional<GitIndexFile::Entry> entry(std::size_t &at, const std::string &previous) const {
        const std::size_t fixed = 40 + idSize_ + 2;
        if (body_.size() - at < fixed)
            return std::nullopt;
        GitIndexFile::Entry entry;
        GitIndexFile::StatData &stat = entry.stat;
        stat.changedSeconds = number(body_, at, 4);
        stat.changedNanoseconds = number(body_, at + 4, 4);
        stat.modifiedSeconds = number(body_, at + 8, 4);
        stat.modifiedNanoseconds = number(body_, at + 12, 4);
        stat.device = number(body_, at + 16, 4);
        stat.inode = number(body_, at + 20, 4);
        const std::uint32_t mode = number(body_, at + 24, 4);
        stat.owner = number(body_, at + 28, 4);
        stat.group = number(body_, at + 32, 4);
        stat.size = number(body_, at + 36, 4);
        entry.object =
            Hash::hex(reinterpret_cast<const std::uint8_t *>(body_.data() + at + 40), idSize_);
        const unsigned flags = number(body_, at + 40 + idSize_, 2);
        std::size_t cursor = at + fixed;
        unsigned extended = 0;
        if (flags & extendedFlag) {
            if (version_ < 3 || body_.size() - cursor < 2)
                return std::nullopt;
            extended = number(body_, cursor, 2);
            cursor += 2;
            // A flag git does not know is one it refuses to read.
            if (extended & ~(skipWorktreeFlag | intentToAddFlag))
                return std::nullopt;
        }
        auto known = std::find_if(std::begin(modes), std::end(modes),
                                  [&](const Mode &m) { return m.number == mode; });
        if (known == std::end(modes))
            return std::nullopt;
        entry.mode = known->text;
        entry.stage = (flags & stageMask) >> 12;
        entry.assumeValid = flags & assumeValidFlag;
        entry.skipWorktree = extended & skipWorktreeFlag;
        entry.intentToAdd = extended & intentToAddFlag;

        std::size_t strip = 0;
        if (version_ == 4) {
            std::optional<std::size_t> dropped = varint(body_, cursor);
            if (!dropped || *dropped > previous.size())
                return std::nullopt;
            strip = *dropped;
        }
        std::size_t end = body_.find('\0', cursor);
        if (end == std::string_view::npos)
            return std::nullopt;
        std::string_view name = body_.substr(cursor, end - cursor);
        if (version_ == 4)
            entry.path = previous.substr(0, previous.size() - strip) + std::string(name);
        else
            entry.path = std::string(name);
        const std::size_t length = flags & nameMask;
        if (length < nameMask ? entry.path.size() != length : entry.path.size() < nameMask)
            return std::nullopt;
        if (version_ == 4) {
            at = end + 1;
        } else {
            // The entry and one to eight NULs: a whole number of 8 bytes.
            std::size_t whole = (cursor - at + entry.path.size() + 8) & ~std::size_t(7);
            if (body_.size() - at < whole)
                return std::nullopt;
            at += whole;
        }
        if (!isEntryPath(entry))
            return std::nullopt;
        return entry;
    }

  private:
    // A book path, a folder of a sparse index named so with its "/", left
    // out whole of a checkout as git leaves it.
    static bool isEntryPath(const GitIndexFile::Entry &entry) {
        std::string_view path = entry.path;
        if (entry.isSparseFolder()) {
            if (!path.ends_with('/') || !entry.skipWorktree)
                return false;
            path.remove_suffix(1);
        }
        return VersionFiles::isBookPath(path);
    }

    std::string_view body_;
    unsigned version_;
    std::size_t idSize_;
};

} // namespace

bool GitIndexFile::Index::hasConflicts() const {
    return std::any_of(entries.begin(), entries.end(),
                       [](const Entry &entry) { return entry.stage != 0; });
}

GitIndexFile::StatData GitIndexFile::statData(const FileStamp &stamp) {
    StatData stat;
    std::tie(stat.changedSeconds, stat.changedNanoseconds) = timeOf(stamp.changed);
    std::tie(stat.modifiedSeconds, stat.modifiedNanoseconds) = timeOf(stamp.modified);
    stat.device = static_cast<std::uint32_t>(stamp.device);
    stat.inode = static_cast<std::uint32_t>(stamp.inode);
    stat.owner = stamp.owner;
    stat.group = stamp.group;
    stat.size = static_cast<std::uint32_t>(stamp.size);
    return stat;
}

std::optional<GitIndexFile::Index> GitIndexFile::decode(std::string_view bytes, bool sha256) {
    const std::size_t idSize = sha256 ? 32 : 20;
    if (bytes.size() < 12 + idSize || bytes.size() > largestIndex || !bytes.starts_with("DIRC"))
        return std::nullopt;
    const std::string_view body = bytes.substr(0, bytes.size() - idSize);
    const std::string_view checksum = bytes.substr(body.size());
    // An index git wrote without its checksum ("index.skipHash") ends in
    // zeros; any other must match.
    if (checksum.find_first_not_of('\0') != std::string_view::npos) {
        std::string expected = sha256 ? Hash::sha256Hex(body) : Hash::sha1Hex(body);
        if (expected != Hash::hex(reinterpret_cast<const std::uint8_t *>(checksum.data()), idSize))
            return std::nullopt;
    }
    const unsigned version = number(body, 4, 4);
    const std::uint32_t count = number(body, 8, 4);
    // No count the file cannot hold is believed: every entry takes at least
    // its fixed part and a NUL.
    if (version < 2 || version > 4 || count > ReceivedLimits::mostVersionFiles ||
        count > (body.size() - 12) / (40 + idSize + 3))
        return std::nullopt;
    Reader reader(body, version, idSize);
    Index index;
    index.entries.reserve(count);
    std::size_t at = 12;
    std::string previous;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::optional<Entry> entry = reader.entry(at, previous);
        if (!entry || (!index.entries.empty() && !before(index.entries.back(), *entry)))
            return std::nullopt;
        previous = entry->path;
        index.entries.push_back(std::move(*entry));
    }
    // The extensions: each a name of four letters, its size and its bytes.
    // One whose name begins with a capital is a help git may pass over;
    // git refuses to read an index with any other it does not know, and so
    // does this reader, with the one that splits the index in two files.
    while (at < body.size()) {
        if (body.size() - at < 8)
            return std::nullopt;
        std::string_view name = body.substr(at, 4);
        std::uint32_t size = number(body, at + 4, 4);
        if (size > body.size() - at - 8)
            return std::nullopt;
        bool optional = name[0] >= 'A' && name[0] <= 'Z';
        if (!optional && name != "sdir")
            return std::nullopt;
        at += 8 + size;
    }
    return index;
}

std::optional<GitIndexFile::Index> GitIndexFile::read(const std::filesystem::path &dotGit,
                                                      bool sha256) {
    FileStamp stamp;
    std::optional<std::string> bytes =
        FileSystem::readRegularFileStart(dotGit / "index", largestIndex + 1, &stamp);
    if (!bytes || bytes->size() > largestIndex)
        return std::nullopt;
    std::optional<Index> index = decode(*bytes, sha256);
    if (index)
        index->modified = stamp.modified;
    return index;
}

bool GitIndexFile::vouchesFor(const Entry &entry, const FileStamp &stamp, long long indexModified) {
    if (entry.stage != 0 || entry.intentToAdd || entry.skipWorktree ||
        (entry.mode != "100644" && entry.mode != "100755"))
        return false;
    // git empties the size of an entry it wrote too soon after its file; an
    // empty file is read at no cost.
    if (entry.stat.size == 0 || entry.stat != statData(stamp))
        return false;
    auto [seconds, nanoseconds] = timeOf(indexModified);
    return std::tie(entry.stat.modifiedSeconds, entry.stat.modifiedNanoseconds) <
           std::tie(seconds, nanoseconds);
}

std::string GitIndexFile::encode(std::vector<Entry> entries, bool sha256) {
    std::sort(entries.begin(), entries.end(), before);
    const bool extended = std::any_of(entries.begin(), entries.end(), [](const Entry &entry) {
        return entry.skipWorktree || entry.intentToAdd;
    });
    const bool sparse = std::any_of(entries.begin(), entries.end(),
                                    [](const Entry &entry) { return entry.isSparseFolder(); });
    std::string index = "DIRC";
    add(index, extended ? 3 : 2, 4);
    add(index, static_cast<std::uint32_t>(entries.size()), 4);
    for (const Entry &entry : entries) {
        const std::size_t start = index.size();
        const StatData &stat = entry.stat;
        for (std::uint32_t value :
             {stat.changedSeconds, stat.changedNanoseconds, stat.modifiedSeconds,
              stat.modifiedNanoseconds, stat.device, stat.inode})
            add(index, value, 4);
        auto known = std::find_if(std::begin(modes), std::end(modes),
                                  [&](const Mode &m) { return entry.mode == m.text; });
        add(index, known == std::end(modes) ? 0100644 : known->number, 4);
        for (std::uint32_t value : {stat.owner, stat.group, stat.size})
            add(index, value, 4);
        index += binary(entry.object);
        const bool more = entry.skipWorktree || entry.intentToAdd;
        unsigned flags = static_cast<unsigned>(std::min<std::size_t>(entry.path.size(), nameMask));
        flags |= (entry.stage << 12) & stageMask;
        flags |= entry.assumeValid ? assumeValidFlag : 0;
        flags |= more ? extendedFlag : 0;
        add(index, flags, 2);
        if (more)
            add(index,
                (entry.skipWorktree ? skipWorktreeFlag : 0) |
                    (entry.intentToAdd ? intentToAddFlag : 0),
                2);
        index += entry.path;
        // One to eight NULs, the entry then a whole number of 8 bytes.
        std::size_t length = index.size() - start;
        index.append(8 - length % 8, '\0');
    }
    // A sparse index says so, or git takes its folders for files.
    if (sparse) {
        index += "sdir";
        add(index, 0, 4);
    }
    return index + binary(sha256 ? Hash::sha256Hex(index) : Hash::sha1Hex(index));
}

} // namespace plumet
