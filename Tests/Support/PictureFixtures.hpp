#pragma once

// Small pictures made by the tests themselves: solid colours, quadrants that
// show which way up a picture is, EXIF orientation tags and temporary folders.

#include "Platform/ImageCodec/ImageCodec.hpp"
#include "PlumetKit/TestSupport/JPEGTranscode.hpp"
#include "Support/BrokenPictures.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace plumet {

// gtest's words for a flaw.
inline void PrintTo(PictureFlaw flaw, std::ostream *out) {
    switch (flaw) {
    case PictureFlaw::none:
        *out << "none";
        return;
    case PictureFlaw::endsEarly:
        *out << "ends early";
        return;
    case PictureFlaw::damaged:
        *out << "damaged";
        return;
    }
    *out << "?";
}

} // namespace plumet

namespace plumet::testing {

inline RGBAImage solidImage(int width, int height, std::uint32_t argb) {
    return {width, height, std::vector<std::uint32_t>(std::size_t(width) * height, argb)};
}

constexpr std::uint32_t opaqueRed = 0xFFFF0000;
constexpr std::uint32_t opaqueGreen = 0xFF00FF00;
constexpr std::uint32_t opaqueBlue = 0xFF0000FF;
constexpr std::uint32_t opaqueWhite = 0xFFFFFFFF;

// Left half red, right half blue, in the stored orientation.
inline RGBAImage redLeftBlueRight(int width, int height) {
    RGBAImage image = solidImage(width, height, opaqueRed);
    for (int y = 0; y < height; ++y)
        for (int x = width / 2; x < width; ++x)
            image.pixels[std::size_t(y) * width + x] = opaqueBlue;
    return image;
}

// A TIFF block holding one orientation tag, in the little-endian byte order.
inline std::vector<std::uint8_t> exifWithOrientation(int orientation, bool withEXIFHeader) {
    std::vector<std::uint8_t> block;
    if (withEXIFHeader)
        block = {'E', 'x', 'i', 'f', 0, 0};
    const std::uint8_t tiff[] = {'I',
                                 'I',
                                 42,
                                 0,
                                 8,
                                 0,
                                 0,
                                 0, // header, IFD at 8
                                 1,
                                 0, // one entry
                                 0x12,
                                 0x01,
                                 3,
                                 0,
                                 1,
                                 0,
                                 0,
                                 0, // orientation, SHORT, 1
                                 std::uint8_t(orientation),
                                 0,
                                 0,
                                 0, // value
                                 0,
                                 0,
                                 0,
                                 0}; // no next IFD
    block.insert(block.end(), std::begin(tiff), std::end(tiff));
    return block;
}

// The JPEG with an APP1 EXIF segment carrying the orientation inserted after SOI.
inline std::vector<std::uint8_t> withJPEGOrientation(std::vector<std::uint8_t> jpeg,
                                                     int orientation) {
    auto exif = exifWithOrientation(orientation, true);
    std::size_t length = exif.size() + 2;
    std::vector<std::uint8_t> segment = {0xFF, 0xE1, std::uint8_t(length >> 8),
                                         std::uint8_t(length)};
    segment.insert(segment.end(), exif.begin(), exif.end());
    jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
    return jpeg;
}

// The PNG with an eXIf chunk carrying the orientation inserted after IHDR.
inline std::vector<std::uint8_t> withPNGOrientation(std::vector<std::uint8_t> png,
                                                    int orientation) {
    auto exif = exifWithOrientation(orientation, false);
    std::vector<std::uint8_t> chunk;
    auto put32 = [&](std::uint32_t v) {
        for (int shift : {24, 16, 8, 0})
            chunk.push_back(std::uint8_t(v >> shift));
    };
    put32(std::uint32_t(exif.size()));
    chunk.insert(chunk.end(), {'e', 'X', 'I', 'f'});
    chunk.insert(chunk.end(), exif.begin(), exif.end());
    put32(crc32(chunk.data() + 4, chunk.size() - 4));
    png.insert(png.begin() + 8 + 25, chunk.begin(), chunk.end());
    return png;
}

// A small PNG whose header declares `width` × `height` pixels.
inline std::vector<std::uint8_t> pngDeclaring(std::uint32_t width, std::uint32_t height) {
    auto png = ImageCodec::encodePNG(solidImage(4, 4, opaqueRed));
    auto put = [&](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            png[at + std::size_t(i)] = std::uint8_t(value >> (24 - 8 * i));
    };
    put(16, width);
    put(20, height);
    put(29, crc32(png.data() + 12, 17));
    return png;
}

// Broken pictures made from sound ones of this codec.
inline std::vector<BrokenPicture> brokenPictures() {
    RGBAImage picture = redLeftBlueRight(64, 48);
    return brokenPictures(ImageCodec::encodeJPEG(picture), ImageCodec::encodePNG(picture));
}

// The broken pictures, then the sample's JPEG cut short or damaged, and a
// progressive copy of it cut between two scans.
inline std::vector<BrokenPicture> unusablePictures() {
    const std::vector<std::uint8_t> sample = sampleJPEG();
    return unusablePictures(brokenPictures(), sample,
                            transcoded(sample, JPEGCoding{.progressive = true}));
}

inline void writeBytes(const std::filesystem::path &path, const std::vector<std::uint8_t> &bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

// A folder of its own under the temporary folder, removed with the object.
class TempDir {
  public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "plumet-test-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::filesystem::path &path() const { return path_; }
    std::filesystem::path operator/(const std::string &name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

} // namespace plumet::testing
