#pragma once

// PNG files of either sample depth with exactly the colour chunks a test asks
// for, written through libpng's full interface (its simplified one always adds
// gamma information).

#include "Base/Image.hpp"

#include <png.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace plumet::testing {

// What the file says about how its samples encode light.
enum class PNGColourChunk { none, gamma22, gammaLinear, sRGB };

namespace detail {

inline void appendPNGBytes(png_structp png, png_bytep data, png_size_t length) {
    auto *out = static_cast<std::vector<std::uint8_t> *>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

inline void flushNoPNGBytes(png_structp) {}

// libpng reports errors by long jump: this frame holds nothing with a destructor.
inline bool writeRGBRows(std::vector<std::uint8_t> &out, int width, int height, int depth,
                         PNGColourChunk chunk, const std::vector<png_bytep> &rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, appendPNGBytes, flushNoPNGBytes);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), depth, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (chunk == PNGColourChunk::gamma22)
        png_set_gAMA_fixed(png, info, 45455);
    else if (chunk == PNGColourChunk::gammaLinear)
        png_set_gAMA_fixed(png, info, PNG_FP_1);
    else if (chunk == PNGColourChunk::sRGB)
        png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    png_write_info(png, info);
    png_write_image(png, const_cast<png_bytepp>(rows.data()));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace detail

// The opaque picture as an RGB PNG of 8 or 16 bits per sample; at 16 bits each
// sample v is stored as v × 257, the same value on the finer scale.
inline std::vector<std::uint8_t> rgbPNG(const RGBAImage &image, int depth,
                                        PNGColourChunk chunk = PNGColourChunk::none) {
    std::size_t sampleBytes = depth == 16 ? 2 : 1;
    std::size_t rowBytes = std::size_t(image.width) * 3 * sampleBytes;
    std::vector<png_byte> bytes(rowBytes * std::size_t(image.height));
    std::vector<png_bytep> rows(std::size_t(image.height));
    for (int y = 0; y < image.height; ++y) {
        png_bytep row = &bytes[std::size_t(y) * rowBytes];
        rows[std::size_t(y)] = row;
        for (int x = 0; x < image.width; ++x) {
            std::uint32_t p = image.at(x, y);
            const std::uint8_t samples[3] = {RGBAImage::red(p), RGBAImage::green(p),
                                             RGBAImage::blue(p)};
            for (std::size_t c = 0; c < 3; ++c) {
                png_bytep at = row + (std::size_t(x) * 3 + c) * sampleBytes;
                // The high byte first; at 16 bits the low byte repeats it.
                for (std::size_t b = 0; b < sampleBytes; ++b)
                    at[b] = samples[c];
            }
        }
    }
    std::vector<std::uint8_t> out;
    if (!detail::writeRGBRows(out, image.width, image.height, depth, chunk, rows))
        throw std::runtime_error("PNG writing failed");
    return out;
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
