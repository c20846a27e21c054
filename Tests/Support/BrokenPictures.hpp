#pragma once

// Picture files that are there but give no picture, or only part of one,
// made from sound ones: for the library's tests and for the application's,
// which see only the library's face.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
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

// Why such a file cannot be used, as the check and the picture choosing say.
inline const std::string notDecodable = "it cannot be decoded as a JPEG, PNG or WebP picture";
inline const std::string endsEarly = "it ends early, so part of the picture is missing";

// A broken picture, under a name that promises a sound one, and how such a
// file comes about.
struct BrokenPicture {
    const char *kind;
    const char *file;
    std::vector<std::uint8_t> bytes;
    // It still decodes, with part of the picture missing, rather than giving none.
    bool partMissing = false;

    const std::string &reason() const { return partMissing ? endsEarly : notDecodable; }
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

// A real picture's JPEG: one of the sample book's illustrations.
inline std::vector<std::uint8_t> sampleJPEG() {
    std::ifstream sample(std::filesystem::path(PLUMET_EXAMPLES_DIR) / "a-tiny-seed/images/05.jpg",
                         std::ios::binary);
    return {std::istreambuf_iterator<char>(sample), {}};
}

// A download or copy of a real JPEG (`jpeg`, sound and some kilobytes long)
// that stopped past its header: it decodes, its decoder making up the rest.
// Some such files are "repaired" by closing them with an end marker after
// the bytes that arrived: the rest is missing all the same.
inline std::vector<BrokenPicture> cutPictures(const std::vector<std::uint8_t> &jpeg) {
    auto firstBytes = [&](std::size_t count) {
        return std::vector<std::uint8_t>(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(count));
    };
    auto closed = [](std::vector<std::uint8_t> bytes) {
        bytes.insert(bytes.end(), {0xFF, 0xD9});
        return bytes;
    };
    const std::size_t third = jpeg.size() / 3;
    const std::size_t ninety = jpeg.size() * 9 / 10;
    return {
        {"a JPEG cut to a third of its bytes", "third.jpg", firstBytes(third), true},
        {"a JPEG cut to 90 % of its bytes", "ninety.jpg", firstBytes(ninety), true},
        {"a JPEG cut to a third of its bytes and closed with an end marker", "third-closed.jpg",
         closed(firstBytes(third)), true},
        {"a JPEG cut to 90 % of its bytes and closed with an end marker", "ninety-closed.jpg",
         closed(firstBytes(ninety)), true},
    };
}

// A sound JPEG without its two-byte end marker, as some writers leave it
// and some copies lose it: its picture is whole.
inline std::vector<std::uint8_t> withoutEndMarker(std::vector<std::uint8_t> jpeg) {
    if (jpeg.size() >= 2 && jpeg[jpeg.size() - 2] == 0xFF && jpeg.back() == 0xD9)
        jpeg.resize(jpeg.size() - 2);
    return jpeg;
}

// Every kind of file that is there but cannot be used on a page: those that
// give no picture, then those that give only part of one.
inline std::vector<BrokenPicture> unusablePictures(std::vector<BrokenPicture> broken,
                                                   const std::vector<std::uint8_t> &jpeg) {
    for (BrokenPicture &cut : cutPictures(jpeg))
        broken.push_back(std::move(cut));
    return broken;
}

} // namespace plumet::testing
