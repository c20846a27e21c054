/*
 * Reads PNG files with libpng and writes them. The probe walks the chunks up to the image data for
 * the size and the orientation. The decoder uses the simplified API and turns its straight alpha
 * into the premultiplied ARGB words that `RGBAImage` holds. Two encoders write PNGs. `encodePNG`
 * undoes the premultiplication and keeps the alpha. `encodeOpaquePNG` drops the alpha and writes
 * 8-bit RGB marked as sRGB, through libpng's full API with a long-jump error frame and a callback
 * that appends to a vector.
 */
#include "Platform/ImageCodec/ImageCodecParts.hpp"

#include <png.h>

#include <bit>
#include <cstring>
#include <memory>

namespace plumet::ImageCodec::detail {

namespace {
// Releases what libpng allocated for a simplified read; the `png_image` itself lives on the
// caller's stack.
struct PNGImageCleanup {
    void operator()(png_image *image) const { png_image_free(image); }
};

// libpng's simplified format whose bytes in memory are our native-endian ARGB words.
constexpr png_uint_32 nativeArgbFormat =
    std::endian::native == std::endian::little ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;

// The eight bytes that every PNG file begins with.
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
        // A chunk starts with its length and type, 8 bytes in all. Bytes that end before these
        // give "needs more" and not "no picture".
        if (pos + 8 > bytes.size())
            return {std::nullopt, true};
        std::uint32_t length = readBigEndian32(&bytes[pos]);
        const std::uint8_t *type = &bytes[pos + 4];
        // PNG limits chunk lengths to 2^31 − 1; a larger one means the bytes are no PNG.
        if (length > 0x7FFFFFFFu)
            return {};
        // Length, type, data and CRC. For IHDR at offset 8 with length 13, end = 8 + 8 + 13 + 4 =
        // 33.
        std::size_t end = pos + 8 + std::size_t(length) + 4;
        bool isHeader = std::memcmp(type, "IHDR", 4) == 0;
        // The first chunk must be IHDR; any other chunk in that place rejects the file.
        if (!info && !isHeader)
            return {};
        // The walk stops here before checking the chunk's bounds, so a file cut inside its image
        // data still probes. An eXIf chunk after this point is never seen.
        if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0)
            break;
        if (end > bytes.size())
            return {std::nullopt, true};
        const std::uint8_t *payload = &bytes[pos + 8];
        if (isHeader) {
            // IHDR carries 13 bytes: width, height, then five single bytes for depth, colour type
            // and methods.
            if (length < 13)
                return {};
            std::uint32_t width = readBigEndian32(payload);
            std::uint32_t height = readBigEndian32(payload + 4);
            // Zero, or anything above 2^31 − 1, is rejected, so the conversion to int below stays
            // positive.
            if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu)
                return {};
            info = ImageInfo{ImageFormat::png, int(width), int(height), 1};
        } else if (std::memcmp(type, "eXIf", 4) == 0) {
            // Each eXIf chunk before the image data replaces the orientation, so the last one
            // wins. The CRC is not checked.
            orientation = exifOrientation({payload, length});
        }
        pos = end;
    }
    if (!info)
        return {};
    info->orientation = orientation;
    return {info, false};
}

// Whether a chunk that says how the samples encode light (gAMA, sRGB or
// iCCP) stands before the image data, where the format puts them.
static bool hasColourChunk(std::span<const std::uint8_t> bytes) {
    // Walks only chunk heads, starting after the signature. A file that ends before the image data
    // answers false.
    std::size_t pos = 8;
    while (pos + 8 <= bytes.size()) {
        const std::uint8_t *type = &bytes[pos + 4];
        if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0)
            return false;
        for (const char *colour : {"gAMA", "sRGB", "iCCP"}) {
            if (std::memcmp(type, colour, 4) == 0)
                return true;
        }
        // Each chunk takes 12 bytes besides its data: length, type and CRC.
        pos += 12 + std::size_t(readBigEndian32(&bytes[pos]));
    }
    return false;
}

// `begin_read` parses the header, and `finish_read` decodes into the pixel buffer in the format
// asked for. The result holds the pixels as stored, with no orientation applied.
std::optional<RGBAImage> decodePNG(std::span<const std::uint8_t> bytes) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    // Frees libpng's state on every return path, including the early failures.
    std::unique_ptr<png_image, PNGImageCleanup> cleanup(&png);
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size()))
        return std::nullopt;
    // `begin_read` filled in the file's own format; overwriting it asks libpng for native ARGB
    // words.
    png.format = nativeArgbFormat;
    // A 16-bit picture without a colour chunk is sRGB, as an 8-bit one is
    // (and as viewers show it); left alone, libpng takes it for linear light
    // and prints it much too light.
    if (!hasColourChunk(bytes))
        png.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    RGBAImage image;
    image.width = int(png.width);
    image.height = int(png.height);
    // The pixel count is checked before anything is allocated, so a header that declares a huge
    // size costs no memory.
    if (image.width <= 0 || image.height <= 0 ||
        std::uint64_t(png.width) * std::uint64_t(png.height) > maxPixelCount)
        return std::nullopt;
    try {
        image.pixels.resize(std::size_t(image.width) * image.height);
    } catch (const std::bad_alloc &) {
        return std::nullopt;
    }
    // Rows are width × 4 bytes apart, top first; no colour map is wanted.
    if (!png_image_finish_read(&png, nullptr, image.pixels.data(), png_int_32(image.width * 4),
                               nullptr))
        return std::nullopt;
    // libpng hands back straight alpha, and this loop premultiplies it. For example, c = 200 with
    // a = 128 gives (25600 + 127) / 255 = 100. Opaque pixels are skipped unchanged.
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

// Works on a copy that has its alpha un-premultiplied. libpng is called twice: once with no buffer
// to learn the size, then again to write into a buffer of that size.
std::vector<std::uint8_t> encodePNG(const RGBAImage &image) {
    if (image.width <= 0 || image.height <= 0)
        throw ImageCodecError("Cannot encode an empty picture.");
    // PNG stores straight (not premultiplied) alpha.
    std::vector<std::uint32_t> straight(image.pixels);
    for (auto &p : straight) {
        unsigned a = RGBAImage::alpha(p);
        // Alpha 0 is left as it is, which also keeps the division below from dividing by zero.
        if (a == 255 || a == 0)
            continue;
        // The result rounds to nearest and is capped at 255, because a colour above its alpha
        // would overflow. For example, c = 200 with a = 100 gives 510, which becomes 255.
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
    // A row stride of 0 lets libpng work out the stride from the width and the format.
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, straight.data(), 0, nullptr))
        throw ImageCodecError(std::string("PNG encoding failed: ") + png.message);
    std::vector<std::uint8_t> out(size);
    if (!png_image_write_to_memory(&png, out.data(), &size, 0, straight.data(), 0, nullptr))
        throw ImageCodecError(std::string("PNG encoding failed: ") + png.message);
    // The second call sets `size` to the bytes it wrote, and the vector is trimmed to that.
    out.resize(size);
    png_image_free(&png);
    return out;
}

// libpng's write callback. Its I/O pointer is the output vector given to `png_set_write_fn`.
static void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto *out = static_cast<std::vector<std::uint8_t> *>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Nothing is buffered on the way to the vector, so there is nothing to flush.
static void flushNothing(png_structp) {}

// libpng reports errors by long jump; this frame holds no objects with
// destructors so that the jump skips nothing.
static bool encodeRows(std::vector<std::uint8_t> &out, int width, int height,
                       const std::vector<png_bytep> &rows) {
    // With no error handlers given, libpng long-jumps to the `setjmp` below on any error.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    // `setjmp` answers non-zero when libpng jumps back after an error, and the struct is torn down
    // here. `info` may be null here.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, appendBytes, flushNothing);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Writes an sRGB chunk with perceptual intent, along with the matching gAMA and cHRM chunks.
    png_set_sRGB_gAMA_and_cHRM(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    png_write_info(png, info);
    // libpng's prototype takes non-const row pointers, but it only reads the rows here.
    png_write_image(png, const_cast<png_bytepp>(rows.data()));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// The size check comes first because `at` below reads every pixel by its coordinates.
std::vector<std::uint8_t> encodeOpaquePNG(const RGBAImage &image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != std::size_t(image.width) * image.height)
        throw ImageCodecError("Cannot encode an empty picture.");
    // Our pixels are premultiplied ARGB words; opaque pictures need no
    // un-premultiplying, and alpha is dropped.
    std::vector<png_byte> bytes(std::size_t(image.width) * image.height * 3);
    // The row pointers point into one contiguous buffer of 3 bytes per pixel. At width 100, row y
    // starts at byte y × 300.
    std::vector<png_bytep> rows(std::size_t(image.height));
    for (int y = 0; y < image.height; ++y) {
        png_bytep row = &bytes[std::size_t(y) * image.width * 3];
        rows[std::size_t(y)] = row;
        for (int x = 0; x < image.width; ++x) {
            std::uint32_t p = image.at(x, y);
            row[x * 3] = RGBAImage::red(p);
            row[x * 3 + 1] = RGBAImage::green(p);
            row[x * 3 + 2] = RGBAImage::blue(p);
        }
    }
    std::vector<std::uint8_t> out;
    // `out` has been filled by `appendBytes` during the write.
    if (!encodeRows(out, image.width, image.height, rows))
        throw ImageCodecError("PNG encoding failed.");
    return out;
}

} // namespace plumet::ImageCodec
