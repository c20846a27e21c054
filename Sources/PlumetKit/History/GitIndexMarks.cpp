// git's index, as its format describes it: a header ("DIRC", the version, 2
// to 4, and the number of entries), the entries, extensions each named by
// four letters, and a checksum as long as an object name.
#include "History/GitIndexMarks.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

namespace plumet {

namespace {

constexpr std::uint16_t assumeUnchanged = 0x8000;
constexpr std::uint16_t extended = 0x4000;
constexpr std::uint16_t nameLengthMask = 0x0fff;
constexpr std::uint16_t skipWorktree = 0x4000; // in the extended flags

// The fixed part of an entry before its object name: times, device, inode,
// mode, owner, group and size, four bytes each.
constexpr std::size_t statSize = 40;
constexpr std::size_t headerSize = 12;

// Extensions that leave every entry as the walk reads it: the cached trees,
// what a merge resolved, and two that git drops unread with the settings
// every call gives it (the untracked files' cache, the file watcher's).
constexpr std::array<std::string_view, 4> plainExtensions = {"TREE", "REUC", "UNTR", "FSMN"};

std::uint32_t bigEndian32(std::string_view bytes, std::size_t at) {
    auto byte = [&](std::size_t i) { return std::uint32_t(static_cast<unsigned char>(bytes[i])); };
    return byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
}

std::uint16_t bigEndian16(std::string_view bytes, std::size_t at) {
    auto byte = [&](std::size_t i) { return std::uint16_t(static_cast<unsigned char>(bytes[i])); };
    return std::uint16_t(byte(at) << 8 | byte(at + 1));
}

} // namespace

bool GitIndexMarks::mayHide(std::string_view index, std::size_t hashSize) {
    if (index.size() < headerSize + hashSize || index.substr(0, 4) != "DIRC")
        return true;
    const unsigned version = bigEndian32(index, 4);
    if (version < 2 || version > 4)
        return true;
    const std::size_t end = index.size() - hashSize;
    const std::uint32_t count = bigEndian32(index, 8);
    std::size_t at = headerSize;
    for (std::uint32_t n = 0; n < count; ++n) {
        std::size_t flagsAt = at + statSize + hashSize;
        if (flagsAt + 2 > end)
            return true;
        std::uint16_t flags = bigEndian16(index, flagsAt);
        std::size_t nameAt = flagsAt + 2;
        if (flags & assumeUnchanged)
            return true;
        if (flags & extended) {
            if (nameAt + 2 > end || (bigEndian16(index, nameAt) & skipWorktree))
                return true;
            nameAt += 2;
        }
        if (version == 4) {
            // How much of the previous name to keep, as a number whose bytes
            // but the last have their top bit set, then the rest of the name
            // up to a NUL.
            while (nameAt < end && (static_cast<unsigned char>(index[nameAt]) & 0x80))
                ++nameAt;
            std::size_t nul = nameAt + 1 < end ? index.find('\0', nameAt + 1) : index.npos;
            if (nul == index.npos || nul >= end)
                return true;
            at = nul + 1;
            continue;
        }
        // The name's length is in the flags unless it is too long for them;
        // the entry is padded with NULs to a multiple of eight bytes.
        std::size_t nameLength = flags & nameLengthMask;
        if (nameLength == nameLengthMask) {
            std::size_t nul = index.find('\0', nameAt);
            if (nul == index.npos || nul >= end)
                return true;
            nameLength = nul - nameAt;
        }
        at += (nameAt - at + nameLength + 8) / 8 * 8;
        if (at > end)
            return true;
    }
    // As git reads them: while there is room for one more extension's name
    // and size before the checksum.
    while (at + 8 <= end) {
        std::string_view name = index.substr(at, 4);
        if (std::ranges::find(plainExtensions, name) == plainExtensions.end())
            return true;
        at += 8 + std::size_t(bigEndian32(index, at + 4));
    }
    return false;
}

} // namespace plumet
