#pragma once

// Picture files that are there but give no picture, made from sound ones:
// for the library's tests and for the application's, which see only the
// library's face.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plumet::testing {

inline std::uint32_t crc32(const std::uint8_t *data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A broken picture, under a name that promises a sound one, and how such a
// file comes about.
struct BrokenPicture {
    const char *kind;
    const char *file;
    std::vector<std::uint8_t> bytes;
};

// A download cut short, a text saved under a picture's name, and a damaged
// stream behind a sound header, made from the bytes of a sound JPEG and a
// sound PNG.
inline std::vector<BrokenPicture> brokenPictures(std::vector<std::uint8_t> jpeg,
                                                 std::vector<std::uint8_t> png) {
    jpeg.resize(std::min<std::size_t>(jpeg.size(), 100));
    const std::string text = "Remember to scan the drawing of the fox.\n";
    // The PNG's compressed stream starts with a header zlib refuses; the
    // chunk's checksum is made again, so that only the stream is wrong.
    const std::string idat = "IDAT";
    auto type = std::search(png.begin(), png.end(), idat.begin(), idat.end());
    if (type - png.begin() >= 4 && png.end() - type >= 14) {
        std::size_t at = std::size_t(type - png.begin());
        std::size_t length = std::size_t(png[at - 4]) << 24 | std::size_t(png[at - 3]) << 16 |
                             std::size_t(png[at - 2]) << 8 | png[at - 1];
        png[at + 4] = 0xFF;
        png[at + 5] = 0xFF;
        std::uint32_t crc = crc32(&png[at], length + 4);
        for (int i = 0; i < 4; ++i)
            png[at + 4 + length + std::size_t(i)] = std::uint8_t(crc >> (24 - 8 * i));
    }
    return {
        {"a JPEG cut after 100 bytes", "cut.jpg", std::move(jpeg)},
        {"a text file named .jpg", "notes.jpg", {text.begin(), text.end()}},
        {"a PNG whose stream is broken", "broken.png", std::move(png)},
    };
}

} // namespace plumet::testing
