#pragma once

// PNG files of either sample depth with exactly the colour chunks a test asks
// for, put together chunk by chunk (the codec's own encoder writes 8-bit sRGB
// only, and libpng's simplified writer always adds gamma information).

#include "Base/Image.hpp"

#include "Support/PictureFixtures.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace plumet::testing {

// What the file says about how its samples encode light.
enum class PNGColourChunk { none, gamma22, gammaLinear, sRGB };

namespace detail {

inline void putBigEndian32(std::vector<std::uint8_t> &out, std::uint32_t value) {
    for (int shift : {24, 16, 8, 0})
        out.push_back(std::uint8_t(value >> shift));
}

inline void appendChunk(std::vector<std::uint8_t> &png, std::string_view type,
                        const std::vector<std::uint8_t> &payload) {
    putBigEndian32(png, std::uint32_t(payload.size()));
    std::vector<std::uint8_t> typed(type.begin(), type.end());
    typed.insert(typed.end(), payload.begin(), payload.end());
    png.insert(png.end(), typed.begin(), typed.end());
    putBigEndian32(png, crc32(typed.data(), typed.size()));
}

// A zlib stream of stored (uncompressed) blocks.
inline std::vector<std::uint8_t> storedZlib(const std::vector<std::uint8_t> &data) {
    std::vector<std::uint8_t> out{0x78, 0x01};
    std::size_t at = 0;
    do {
        std::size_t size = std::min<std::size_t>(data.size() - at, 65535);
        bool last = at + size == data.size();
        out.push_back(last ? 1 : 0);
        for (std::uint16_t length : {std::uint16_t(size), std::uint16_t(~size)}) {
            out.push_back(std::uint8_t(length));
            out.push_back(std::uint8_t(length >> 8));
        }
        out.insert(out.end(), data.begin() + std::ptrdiff_t(at),
                   data.begin() + std::ptrdiff_t(at + size));
        at += size;
    } while (at < data.size());
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    putBigEndian32(out, b << 16 | a);
    return out;
}

} // namespace detail

// The opaque picture as an RGB PNG of 8 or 16 bits per sample; at 16 bits each
// sample v is stored as v × 257, the same value on the finer scale.
inline std::vector<std::uint8_t> rgbPNG(const RGBAImage &image, int depth,
                                        PNGColourChunk chunk = PNGColourChunk::none) {
    std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    detail::putBigEndian32(header, std::uint32_t(image.width));
    detail::putBigEndian32(header, std::uint32_t(image.height));
    header.insert(header.end(), {std::uint8_t(depth), 2, 0, 0, 0}); // RGB, no interlace
    detail::appendChunk(png, "IHDR", header);
    if (chunk == PNGColourChunk::gamma22 || chunk == PNGColourChunk::gammaLinear) {
        std::vector<std::uint8_t> gamma;
        detail::putBigEndian32(gamma, chunk == PNGColourChunk::gamma22 ? 45455 : 100000);
        detail::appendChunk(png, "gAMA", gamma);
    } else if (chunk == PNGColourChunk::sRGB) {
        detail::appendChunk(png, "sRGB", {0}); // perceptual
    }
    // Each row: filter type 0, then the samples, high byte first.
    std::size_t sampleBytes = depth == 16 ? 2 : 1;
    std::vector<std::uint8_t> rows;
    for (int y = 0; y < image.height; ++y) {
        rows.push_back(0);
        for (int x = 0; x < image.width; ++x) {
            std::uint32_t p = image.at(x, y);
            for (std::uint8_t sample : {RGBAImage::red(p), RGBAImage::green(p), RGBAImage::blue(p)})
                rows.insert(rows.end(), sampleBytes, sample);
        }
    }
    detail::appendChunk(png, "IDAT", detail::storedZlib(rows));
    detail::appendChunk(png, "IEND", {});
    return png;
}

// Four opaque quadrants: a green (#2DD280) that reading 16-bit samples as
// linear light shows as #74E9BA, a dark, a middle and a light colour.
inline RGBAImage fourColourPicture(int width = 64, int height = 64) {
    constexpr std::uint32_t colours[4] = {0xFF2DD280, 0xFF202830, 0xFF808080, 0xFFF0C0A0};
    RGBAImage image{width, height, std::vector<std::uint32_t>(std::size_t(width) * height)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.pixels[std::size_t(y) * width + x] =
                colours[(y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1)];
    return image;
}

} // namespace plumet::testing
