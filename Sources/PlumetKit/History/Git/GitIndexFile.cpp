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
        return entry;
    }

  private:
    std::string_view body_;
    unsigned version_;
    std::size_t idSize_;
};

// A book path, a folder of a sparse index named so with its "/", left out
// whole of a checkout as git leaves it.
bool isEntryPath(const GitIndexFile::Entry &entry) {
    std::string_view path = entry.path;
    if (entry.isSparseFolder()) {
        if (!path.ends_with('/') || !entry.skipWorktree)
            return false;
        path.remove_suffix(1);
    }
    return VersionFiles::isBookPath(path);
}

// Whether the entries are book paths in git's order, each once.
bool inGitsOrder(const std::vector<GitIndexFile::Entry> &entries) {
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (!isEntryPath(entries[i]) || (i > 0 && !before(entries[i - 1], entries[i])))
            return false;
    return true;
}

// The positions of the set bits of one of git's compressed bitmaps (EWAH):
// its size in bits, a count of 64-bit words, the words, and the place of
// the last marker word. Each marker word tells of a run of words all zeros
// or all ones (its lowest bit, then a 32-bit length) and of how many words
// follow it as they stand (its top 31 bits); bit n of a word is position
// n of its 64. Absent when it does not read or sets a position at
// `positions` or past it; `at` moves past it.
std::optional<std::vector<std::size_t>> bitmap(std::string_view bytes, std::size_t &at,
                                               std::size_t positions) {
    if (bytes.size() - at < 8)
        return std::nullopt;
    const std::size_t words = number(bytes, at + 4, 4);
    if ((bytes.size() - at - 8) / 8 < words || bytes.size() - at - 8 - words * 8 < 4)
        return std::nullopt;
    auto word = [&](std::size_t i) {
        return (std::uint64_t(number(bytes, at + 8 + i * 8, 4)) << 32) |
               number(bytes, at + 12 + i * 8, 4);
    };
    std::vector<std::size_t> set;
    std::uint64_t position = 0;
    for (std::size_t i = 0; i < words;) {
        const std::uint64_t marker = word(i++);
        const std::uint64_t run = ((marker >> 1) & 0xffffffffull) * 64;
        const std::uint64_t literals = marker >> 33;
        if ((marker & 1) && run > 0) {
            if (position + run > positions)
                return std::nullopt;
            for (std::uint64_t p = position; p < position + run; ++p)
                set.push_back(static_cast<std::size_t>(p));
        }
        position += run;
        if (literals > words - i)
            return std::nullopt;
        for (std::uint64_t k = 0; k < literals; ++k, position += 64) {
            const std::uint64_t bits = word(i++);
            for (unsigned b = 0; b < 64; ++b) {
                if (!((bits >> b) & 1))
                    continue;
                if (position + b >= positions)
                    return std::nullopt;
                set.push_back(static_cast<std::size_t>(position + b));
            }
        }
    }
    at += 8 + words * 8 + 4;
    return set;
}

// An index git split in two files: the id of the shared index that holds
// most of its entries, and which of those go and which its own first
// entries replace, by their places in the shared index.
struct Link {
    std::string shared; // the shared index's checksum, as bytes
    std::vector<std::size_t> deleted;
    std::vector<std::size_t> replaced;
};

// The link part of a split index; absent when it does not read.
std::optional<Link> link(std::string_view bytes, std::size_t idSize) {
    if (bytes.size() < idSize)
        return std::nullopt;
    Link link{std::string(bytes.substr(0, idSize)), {}, {}};
    std::size_t at = idSize;
    if (at == bytes.size())
        return link;
    std::optional<std::vector<std::size_t>> deleted =
        bitmap(bytes, at, ReceivedLimits::mostVersionFiles);
    std::optional<std::vector<std::size_t>> replaced;
    if (deleted)
        replaced = bitmap(bytes, at, ReceivedLimits::mostVersionFiles);
    if (!replaced || at != bytes.size())
        return std::nullopt;
    link.deleted = std::move(*deleted);
    link.replaced = std::move(*replaced);
    return link;
}

// The entries of a split index: the shared index's, each replaced by the
// split index's next entry where `replaced` has it, those `deleted` has left
// out, and the split index's remaining entries added; in git's order.
// Absent for a merge git would refuse.
std::optional<std::vector<GitIndexFile::Entry>> merged(std::vector<GitIndexFile::Entry> shared,
                                                       std::vector<GitIndexFile::Entry> own,
                                                       const Link &link) {
    std::vector<bool> gone(shared.size(), false);
    for (std::size_t position : link.deleted) {
        if (position >= shared.size())
            return std::nullopt;
        gone[position] = true;
    }
    if (link.replaced.size() > own.size())
        return std::nullopt;
    for (std::size_t i = 0; i < link.replaced.size(); ++i) {
        const std::size_t position = link.replaced[i];
        // git writes a replacing entry without its name, which is the one
        // it replaces.
        if (position >= shared.size() || gone[position] || !own[i].path.empty())
            return std::nullopt;
        own[i].path = std::move(shared[position].path);
        shared[position] = std::move(own[i]);
    }
    std::vector<GitIndexFile::Entry> entries;
    entries.reserve(shared.size() + own.size() - link.replaced.size());
    for (std::size_t i = 0; i < shared.size(); ++i)
        if (!gone[i])
            entries.push_back(std::move(shared[i]));
    for (std::size_t i = link.replaced.size(); i < own.size(); ++i)
        entries.push_back(std::move(own[i]));
    if (entries.size() > ReceivedLimits::mostVersionFiles)
        return std::nullopt;
    std::sort(entries.begin(), entries.end(), before);
    return entries;
}

// What an index file holds: its entries as they stand (paths unchecked,
// those replacing entries of a shared index without their names) and its
// link to a shared index when it is split. Absent for bytes git would not
// have written.
struct Parts {
    std::vector<GitIndexFile::Entry> entries;
    std::optional<Link> link;
};

std::optional<Parts> parts(std::string_view bytes, bool sha256) {
    const std::size_t idSize = sha256 ? 32 : 20;
    if (bytes.size() < 12 + idSize || bytes.size() > GitIndexFile::largestIndex ||
        !bytes.starts_with("DIRC"))
        return std::nullopt;
    // The checksum at the end is not looked at, as git itself looks at it
    // only in "git fsck": an index git reads is one this reader reads, and a
    // byte changed in it tells no more here than there.
    const std::string_view body = bytes.substr(0, bytes.size() - idSize);
    const unsigned version = number(body, 4, 4);
    const std::uint32_t count = number(body, 8, 4);
    // No count the file cannot hold is believed: every entry takes at least
    // its fixed part and a NUL.
    if (version < 2 || version > 4 || count > ReceivedLimits::mostVersionFiles ||
        count > (body.size() - 12) / (40 + idSize + 3))
        return std::nullopt;
    Reader reader(body, version, idSize);
    Parts parts;
    parts.entries.reserve(count);
    std::size_t at = 12;
    std::string previous;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::optional<GitIndexFile::Entry> entry = reader.entry(at, previous);
        if (!entry)
            return std::nullopt;
        previous = entry->path;
        parts.entries.push_back(std::move(*entry));
    }
    // The extensions: each a name of four letters, its size and its bytes.
    // One whose name begins with a capital is a help git may pass over;
    // git refuses to read an index with any other it does not know, and so
    // does this reader.
    while (at < body.size()) {
        if (body.size() - at < 8)
            return std::nullopt;
        std::string_view name = body.substr(at, 4);
        std::uint32_t size = number(body, at + 4, 4);
        if (size > body.size() - at - 8)
            return std::nullopt;
        bool optional = name[0] >= 'A' && name[0] <= 'Z';
        if (name == "link") {
            if (parts.link)
                return std::nullopt;
            parts.link = link(body.substr(at + 8, size), idSize);
            if (!parts.link)
                return std::nullopt;
        } else if (!optional && name != "sdir") {
            return std::nullopt;
        }
        at += 8 + size;
    }
    // A link to no shared index (an id of zeros) leaves the index whole.
    if (parts.link && parts.link->shared.find_first_not_of('\0') == std::string::npos) {
        if (!parts.link->deleted.empty() || !parts.link->replaced.empty())
            return std::nullopt;
        parts.link.reset();
    }
    return parts;
}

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

std::optional<GitIndexFile::Index> GitIndexFile::decode(std::string_view bytes, bool sha256,
                                                        const SharedIndexReader &sharedIndex) {
    std::optional<Parts> split = parts(bytes, sha256);
    if (!split)
        return std::nullopt;
    Index index;
    if (!split->link) {
        index.entries = std::move(split->entries);
    } else {
        if (!sharedIndex)
            return std::nullopt;
        const std::string &id = split->link->shared;
        std::optional<std::string> sharedBytes =
            sharedIndex(Hash::hex(reinterpret_cast<const std::uint8_t *>(id.data()), id.size()));
        // The shared index is the one whose checksum the link names, and is
        // whole: no link of its own.
        if (!sharedBytes || !sharedBytes->ends_with(id))
            return std::nullopt;
        std::optional<Parts> shared = parts(*sharedBytes, sha256);
        if (!shared || shared->link)
            return std::nullopt;
        std::optional<std::vector<Entry>> entries =
            merged(std::move(shared->entries), std::move(split->entries), *split->link);
        if (!entries)
            return std::nullopt;
        index.entries = std::move(*entries);
    }
    if (!inGitsOrder(index.entries))
        return std::nullopt;
    return index;
}

std::optional<GitIndexFile::Index> GitIndexFile::read(const std::filesystem::path &dotGit,
                                                      bool sha256) {
    FileStamp stamp;
    std::optional<std::string> bytes =
        FileSystem::readRegularFileStart(dotGit / "index", largestIndex + 1, &stamp);
    if (!bytes || bytes->size() > largestIndex)
        return std::nullopt;
    // A split index's shared part lies beside it, named by its id in hex.
    auto shared = [&](const std::string &id) -> std::optional<std::string> {
        std::optional<std::string> shared =
            FileSystem::readRegularFileStart(dotGit / ("sharedindex." + id), largestIndex + 1);
        if (!shared || shared->size() > largestIndex)
            return std::nullopt;
        return shared;
    };
    std::optional<Index> index = decode(*bytes, sha256, shared);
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
