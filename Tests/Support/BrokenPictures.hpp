#pragma once

// Picture files that are there but give no picture, or only part of one,
// made from sound ones: for the library's tests and for the application's,
// which see only the library's face.

#include "Support/JPEGBytes.hpp"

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
inline const std::string damaged = "it is damaged, so part of the picture is garbled";

// A broken picture, under a name that promises a sound one, and how such a
// file comes about.
struct BrokenPicture {
    // What such a file still decodes to: no picture, or one with part of it
    // missing or garbled.
    enum class Gives { nothing, partMissing, partGarbled };

    const char *kind;
    const char *file;
    std::vector<std::uint8_t> bytes;
    Gives gives = Gives::nothing;

    const std::string &reason() const {
        switch (gives) {
        case Gives::nothing:
            break;
        case Gives::partMissing:
            return endsEarly;
        case Gives::partGarbled:
            return damaged;
        }
        return notDecodable;
    }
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
    const std::size_t third = jpeg.size() / 3;
    const std::size_t ninety = jpeg.size() * 9 / 10;
    using Gives = BrokenPicture::Gives;
    return {
        {"a JPEG cut to a third of its bytes", "third.jpg", firstBytes(jpeg, third),
         Gives::partMissing},
        {"a JPEG cut to 90 % of its bytes", "ninety.jpg", firstBytes(jpeg, ninety),
         Gives::partMissing},
        {"a JPEG cut to a third of its bytes and closed with an end marker", "third-closed.jpg",
         closed(firstBytes(jpeg, third)), Gives::partMissing},
        {"a JPEG cut to 90 % of its bytes and closed with an end marker", "ninety-closed.jpg",
         closed(firstBytes(jpeg, ninety)), Gives::partMissing},
    };
}

// A sound JPEG without its two-byte end marker, as some writers leave it
// and some copies lose it: its picture is whole.
inline std::vector<std::uint8_t> withoutEndMarker(std::vector<std::uint8_t> jpeg) {
    if (jpeg.size() >= 2 && jpeg[jpeg.size() - 2] == 0xFF && jpeg.back() == 0xD9)
        jpeg.resize(jpeg.size() - 2);
    return jpeg;
}

// A sound JPEG (`jpeg`, some kilobytes long) damaged in the middle of the
// data of its scan `scan` by a marker that has no place there, as a copy
// that went wrong may leave: its decoder meets the marker where the scan's
// data should go on, and makes up the rest.
inline std::vector<std::uint8_t> withStrayMarker(std::vector<std::uint8_t> jpeg,
                                                 std::size_t scan = 0) {
    const auto [begin, end] = scanData(jpeg).at(scan);
    std::size_t middle = begin + (end - begin) / 2;
    // Not the second half of an escaped 0xFF, which would make it a marker
    // of another kind.
    while (middle > begin && jpeg[middle - 1] == 0xFF)
        --middle;
    jpeg[middle] = 0xFF;
    jpeg[middle + 1] = 0xD3;
    return jpeg;
}

// A sound JPEG damaged by a stray marker, and a progressive one
// (`progressive`, of several scans) cut between two scans, before the
// third, and closed with an end marker: its decoder, at the end marker,
// shows what the first two scans sent, a blur, and says nothing.
inline std::vector<BrokenPicture> partPictures(const std::vector<std::uint8_t> &jpeg,
                                               const std::vector<std::uint8_t> &progressive) {
    using Gives = BrokenPicture::Gives;
    return {
        {"a JPEG with a stray marker in the middle of its data", "stray-marker.jpg",
         withStrayMarker(jpeg), Gives::partGarbled},
        {"a progressive JPEG cut before its third scan and closed with an end marker",
         "blurred.jpg", closed(firstBytes(progressive, scanStarts(progressive).at(2))),
         Gives::partMissing},
    };
}

// Every kind of file that is there but cannot be used on a page: those that
// give no picture, then those that give only part of one, made from a sound
// JPEG of one scan and a progressive one.
inline std::vector<BrokenPicture> unusablePictures(std::vector<BrokenPicture> broken,
                                                   const std::vector<std::uint8_t> &jpeg,
                                                   const std::vector<std::uint8_t> &progressive) {
    for (BrokenPicture &cut : cutPictures(jpeg))
        broken.push_back(std::move(cut));
    for (BrokenPicture &part : partPictures(jpeg, progressive))
        broken.push_back(std::move(part));
    return broken;
}

} // namespace plumet::testing
