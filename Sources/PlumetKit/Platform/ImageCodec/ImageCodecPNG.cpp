#include "Platform/ImageCodec/ImageCodecParts.hpp"

#include <png.h>

#include <bit>
#include <cstring>
#include <memory>

namespace plumet::ImageCodec::detail {

namespace {
struct PNGImageCleanup {
    void operator()(png_image *image) const { png_image_free(image); }
};

// libpng's simplified format whose bytes in memory are our native-endian ARGB words.
constexpr png_uint_32 nativeArgbFormat =
    std::endian::native == std::endian::little ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;

constexpr std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
} // namespace

static std::uint32_t readBigEndian32(const std::uint8_t *p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// The size comes from IHDR; the orientation from an eXIf chunk that stands
// before the image data (where writers put it, and where it can be read
// without the whole file).
HeaderRead probePNG(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 8 || std::memcmp(bytes.data(), signature, 8) != 0)
        return {};
    std::optional<ImageInfo> info;
    int orientation = 1;
    std::size_t pos = 8;
    while (true) {
        if (pos + 8 > bytes.size())
            return {std::nullopt, true};
        std::uint32_t length = readBigEndian32(&bytes[pos]);
        const std::uint8_t *type = &bytes[pos + 4];
        if (length > 0x7FFFFFFFu)
            return {};
        std::size_t end = pos + 8 + std::size_t(length) + 4;
        bool isHeader = std::memcmp(type, "IHDR", 4) == 0;
        if (!info && !isHeader)
            return {};
        if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0)
            break;
        if (end > bytes.size())
            return {std::nullopt, true};
        const std::uint8_t *payload = &bytes[pos + 8];
        if (isHeader) {
            if (length < 13)
                return {};
            std::uint32_t width = readBigEndian32(payload);
            std::uint32_t height = readBigEndian32(payload + 4);
            if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu)
                return {};
            info = ImageInfo{ImageFormat::png, int(width), int(height), 1};
        } else if (std::memcmp(type, "eXIf", 4) == 0) {
            orientation = exifOrientation({payload, length});
        }
        pos = end;
    }
    if (!info)
        return {};
    info->orientation = orientation;
    return {info, false};
}

std::optional<RGBAImage> decodePNG(std::span<const std::uint8_t> bytes) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    std::unique_ptr<png_image, PNGImageCleanup> cleanup(&png);
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size()))
        return std::nullopt;
    png.format = nativeArgbFormat;
    RGBAImage image;
    image.width = int(png.width);
    image.height = int(png.height);
    if (image.width <= 0 || image.height <= 0)
        return std::nullopt;
    try {
        image.pixels.resize(std::size_t(image.width) * image.height);
    } catch (const std::bad_alloc &) {
        return std::nullopt;
    }
    if (!png_image_finish_read(&png, nullptr, image.pixels.data(), png_int_32(image.width * 4),
                               nullptr))
        return std::nullopt;
    for (auto &p : image.pixels) {
        unsigned a = RGBAImage::alpha(p);
        if (a == 255)
            continue;
        auto mul = [a](unsigned c) { return std::uint8_t((c * a + 127) / 255); };
        p = RGBAImage::pack(std::uint8_t(a), mul(RGBAImage::red(p)), mul(RGBAImage::green(p)),
                            mul(RGBAImage::blue(p)));
    }
    return image;
}

} // namespace plumet::ImageCodec::detail

namespace plumet::ImageCodec {

std::vector<std::uint8_t> encodePNG(const RGBAImage &image) {
    if (image.width <= 0 || image.height <= 0)
        throw ImageCodecError("Cannot encode an empty picture.");
    // PNG stores straight (not premultiplied) alpha.
    std::vector<std::uint32_t> straight(image.pixels);
    for (auto &p : straight) {
        unsigned a = RGBAImage::alpha(p);
        if (a == 255 || a == 0)
            continue;
        auto div = [a](unsigned c) { return std::uint8_t(std::min(255u, (c * 255 + a / 2) / a)); };
        p = RGBAImage::pack(std::uint8_t(a), div(RGBAImage::red(p)), div(RGBAImage::green(p)),
                            div(RGBAImage::blue(p)));
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(image.width);
    png.height = png_uint_32(image.height);
    png.format = detail::nativeArgbFormat;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, straight.data(), 0, nullptr))
        throw ImageCodecError(std::string("PNG encoding failed: ") + png.message);
    std::vector<std::uint8_t> out(size);
    if (!png_image_write_to_memory(&png, out.data(), &size, 0, straight.data(), 0, nullptr))
        throw ImageCodecError(std::string("PNG encoding failed: ") + png.message);
    out.resize(size);
    png_image_free(&png);
    return out;
}

} // namespace plumet::ImageCodec
