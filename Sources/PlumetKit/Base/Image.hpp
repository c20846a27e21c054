#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace plumet {

// A decoded picture. Each pixel is one native-endian 32-bit word 0xAARRGGBB with
// the colour premultiplied by alpha, rows `width` words long: cairo's ARGB32
// layout, so a cairo surface can be made over the pixels without copying.
struct RGBAImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
    std::size_t byteSize() const { return pixels.size() * sizeof(std::uint32_t); }

    static constexpr std::uint32_t pack(std::uint8_t a, std::uint8_t r, std::uint8_t g,
                                        std::uint8_t b) {
        return std::uint32_t(a) << 24 | std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | b;
    }
    static constexpr std::uint8_t alpha(std::uint32_t p) { return std::uint8_t(p >> 24); }
    static constexpr std::uint8_t red(std::uint32_t p) { return std::uint8_t(p >> 16); }
    static constexpr std::uint8_t green(std::uint32_t p) { return std::uint8_t(p >> 8); }
    static constexpr std::uint8_t blue(std::uint32_t p) { return std::uint8_t(p); }

    bool operator==(const RGBAImage &) const = default;
};

// A one-channel picture (masks, heat maps): either bytes, read as byte ÷ 255,
// or 32-bit floats, row by row without padding.
struct GrayImage {
    enum class Format { u8, f32 };

    int width = 0;
    int height = 0;
    Format format = Format::f32;
    std::vector<std::uint8_t> u8;
    std::vector<float> f32;

    float value(int x, int y) const {
        std::size_t i = std::size_t(y) * width + x;
        return format == Format::u8 ? float(u8[i]) / 255.0f : f32[i];
    }

    static GrayImage bytes(int width, int height) {
        return {
            width, height, Format::u8, std::vector<std::uint8_t>(std::size_t(width) * height), {}};
    }
    static GrayImage floats(int width, int height) {
        return {width, height, Format::f32, {}, std::vector<float>(std::size_t(width) * height)};
    }

    bool operator==(const GrayImage &) const = default;
};

} // namespace plumet
