#pragma once

// The places in a JPEG stream where a file may stop or be damaged (before
// a scan, inside its data, before the end marker), read from its bytes
// alone, and the stream cut or closed there.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace plumet::testing {

// Where each start-of-scan marker of a stream stands, in order: the marker
// segments are stepped over by their lengths and the coded data read for
// markers.
inline std::vector<std::size_t> scanStarts(const std::vector<std::uint8_t> &jpeg) {
    std::vector<std::size_t> starts;
    std::size_t pos = 2;
    while (pos + 4 <= jpeg.size()) {
        if (jpeg[pos] != 0xFF) {
            ++pos;
            continue;
        }
        std::uint8_t marker = jpeg[pos + 1];
        if (marker == 0x00 || marker == 0xFF || (marker >= 0xD0 && marker <= 0xD7)) {
            ++pos;
            continue;
        }
        if (marker == 0xD9)
            break;
        if (marker == 0xDA)
            starts.push_back(pos);
        pos += 2 + (std::size_t(jpeg[pos + 2]) << 8 | jpeg[pos + 3]);
    }
    return starts;
}

// Where the coded data of each scan of a stream lies: from the end of its
// header to the marker after it (within the data a 0xFF is followed by
// 0x00 or a restart marker).
inline std::vector<std::pair<std::size_t, std::size_t>>
scanData(const std::vector<std::uint8_t> &jpeg) {
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    auto inData = [&](std::uint8_t next) { return next == 0x00 || (next >= 0xD0 && next <= 0xD7); };
    for (std::size_t scan : scanStarts(jpeg)) {
        const std::size_t begin = scan + 2 + (std::size_t(jpeg[scan + 2]) << 8 | jpeg[scan + 3]);
        std::size_t end = begin;
        while (end + 1 < jpeg.size() && !(jpeg[end] == 0xFF && !inData(jpeg[end + 1])))
            ++end;
        ranges.emplace_back(begin, end);
    }
    return ranges;
}

// The first place at or after `at` that lies in a scan's coded data, where
// a download that stops leaves a scan short; the stream's size when there
// is none.
inline std::size_t inScanData(const std::vector<std::uint8_t> &jpeg, std::size_t at) {
    for (const auto &[begin, end] : scanData(jpeg)) {
        if (at < end)
            return std::max(at, begin + 1);
    }
    return jpeg.size();
}

// The first `count` bytes of a stream.
inline std::vector<std::uint8_t> firstBytes(const std::vector<std::uint8_t> &bytes,
                                            std::size_t count) {
    return {bytes.begin(), bytes.begin() + std::ptrdiff_t(std::min(count, bytes.size()))};
}

// The stream with an end marker put after its last byte, as a download cut
// short is "repaired".
inline std::vector<std::uint8_t> closed(std::vector<std::uint8_t> jpeg) {
    jpeg.insert(jpeg.end(), {0xFF, 0xD9});
    return jpeg;
}

} // namespace plumet::testing
