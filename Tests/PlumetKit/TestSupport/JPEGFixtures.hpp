#pragma once

// JPEG streams of the kinds the codec's own encoder does not write
// (progressive), and the places in a stream where a file may stop: before a
// scan, inside one, or just before the end marker.

#include "Base/Image.hpp"

#include <turbojpeg.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace plumet::testing {

// The picture as a progressive JPEG (a sequence of scans, each refining
// the last), at quality 90.
inline std::vector<std::uint8_t> progressiveJPEG(const RGBAImage &image) {
    std::unique_ptr<void, int (*)(tjhandle)> handle(tjInitCompress(), tjDestroy);
    unsigned char *out = nullptr;
    unsigned long size = 0;
    const int format = std::endian::native == std::endian::little ? TJPF_BGRA : TJPF_ARGB;
    tjCompress2(handle.get(), reinterpret_cast<const unsigned char *>(image.pixels.data()),
                image.width, image.width * 4, image.height, format, &out, &size, TJSAMP_420, 90,
                TJFLAG_PROGRESSIVE);
    std::vector<std::uint8_t> bytes(out, out + size);
    tjFree(out);
    return bytes;
}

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

// The first `count` bytes of a stream.
inline std::vector<std::uint8_t> firstBytes(const std::vector<std::uint8_t> &bytes,
                                            std::size_t count) {
    return {bytes.begin(), bytes.begin() + std::ptrdiff_t(std::min(count, bytes.size()))};
}

} // namespace plumet::testing
