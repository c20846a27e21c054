#include "History/Git/GitIndexFile.hpp"

#include "Platform/FileSystem.hpp"
#include "Platform/Hash.hpp"

#include <algorithm>
#include <cstdint>

namespace plumet {

namespace {

void add32(std::string &out, std::uint64_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char((value >> shift) & 0xff);
}

void add16(std::string &out, unsigned value) {
    out += char((value >> 8) & 0xff);
    out += char(value & 0xff);
}

std::string binary(const std::string &hex) {
    std::string bytes;
    auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += char(digit(hex[i]) * 16 + digit(hex[i + 1]));
    return bytes;
}

constexpr long long billion = 1'000'000'000;

// Seconds and nanoseconds of a time, as the index keeps them (32 bits each);
// a time before 1970 is kept as none.
void addTime(std::string &out, long long nanoseconds) {
    if (nanoseconds < 0)
        nanoseconds = 0;
    add32(out, static_cast<std::uint64_t>(nanoseconds / billion));
    add32(out, static_cast<std::uint64_t>(nanoseconds % billion));
}

} // namespace

std::string GitIndexFile::encode(std::vector<Entry> entries, bool sha256) {
    std::sort(entries.begin(), entries.end(),
              [](const Entry &a, const Entry &b) { return a.path < b.path; });
    std::string index = "DIRC";
    add32(index, 2);
    add32(index, entries.size());
    for (const Entry &entry : entries) {
        const std::size_t start = index.size();
        FileStamp stamp = entry.stamp.value_or(FileStamp{});
        addTime(index, stamp.changed);
        addTime(index, stamp.modified);
        add32(index, stamp.device & 0xffffffffu);
        add32(index, stamp.inode & 0xffffffffu);
        add32(index, entry.mode == "100755" ? 0100755 : 0100644);
        add32(index, stamp.owner);
        add32(index, stamp.group);
        add32(index, static_cast<std::uint64_t>(stamp.size) & 0xffffffffu);
        index += binary(entry.object);
        add16(index, static_cast<unsigned>(std::min<std::size_t>(entry.path.size(), 0xfff)));
        index += entry.path;
        // One to eight NULs, the entry then a whole number of 8 bytes.
        std::size_t length = index.size() - start;
        index.append(8 - length % 8, '\0');
    }
    return index + binary(sha256 ? Hash::sha256Hex(index) : Hash::sha1Hex(index));
}

bool GitIndexFile::write(const std::filesystem::path &dotGit, const std::string &index) {
    const std::filesystem::path lock = dotGit / "index.lock";
    try {
        FileSystem::createNewFile(lock, index, FileSystem::usualMode(0666));
    } catch (const std::exception &) {
        return false;
    }
    std::error_code error;
    std::filesystem::rename(lock, dotGit / "index", error);
    if (error)
        std::filesystem::remove(lock, error);
    return !error;
}

} // namespace plumet
