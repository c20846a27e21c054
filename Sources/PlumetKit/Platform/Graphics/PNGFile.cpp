/*
 * Encodes a picture as PNG bytes in memory and writes PNG bytes to a file, reporting one of three
 * outcomes. encode packs each pixel's red, green and blue into one byte buffer with a pointer per
 * row, and encodeRows drives libpng through a callback that appends to a vector, so no file is
 * touched while encoding. Both write overloads open the file first, returning cannotCreate when
 * that fails, then hand the open stream to finish, which writes, flushes and closes it and removes
 * a regular file when any step failed.
 */
#include "Platform/Graphics/PNGFile.hpp"

#include <png.h>

#include <cstdio>
#include <memory>
#include <system_error>

namespace plumet::PNGFile {

struct FileCloser {
    void operator()(std::FILE *file) const { std::fclose(file); }
};

// libpng's output callback: the io pointer is the vector given to png_set_write_fn, and each chunk
// is appended to its end.
static void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto *out = static_cast<std::vector<std::uint8_t> *>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Bytes collected in a vector have nothing to flush.
static void flushNothing(png_structp) {}

// libpng reports errors by long jump; this frame holds no objects with
// destructors so that the jump skips nothing.
static bool encodeRows(std::vector<std::uint8_t> &out, int width, int height,
                       const std::vector<png_bytep> &rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    // setjmp returns nonzero when libpng later reports an error by long jump; both structs are
    // destroyed then and encoding counts as failed.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, appendBytes, flushNothing);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_sRGB_gAMA_and_cHRM(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    png_write_info(png, info);
    // libpng takes non-const row pointers, but it only reads the rows.
    png_write_image(png, const_cast<png_bytepp>(rows.data()));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

std::optional<std::vector<std::uint8_t>> encode(const RGBAImage &image) {
    // An empty picture or a pixel count that does not match the size, such as a 3 × 2 picture
    // holding 5 pixels, is refused before libpng is called.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != std::size_t(image.width) * image.height)
        return std::nullopt;
    // Our pixels are premultiplied ARGB words; opaque pictures need no
    // un-premultiplying, and alpha is dropped.
    std::vector<png_byte> bytes(std::size_t(image.width) * image.height * 3);
    std::vector<png_bytep> rows(std::size_t(image.height));
    for (int y = 0; y < image.height; ++y) {
        // Rows are packed with no padding: for width 4, row 2 starts at byte 2 × 4 × 3 = 24.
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
    if (!encodeRows(out, image.width, image.height, rows))
        return std::nullopt;
    return out;
}

static Outcome finish(std::unique_ptr<std::FILE, FileCloser> out,
                      std::optional<std::span<const std::uint8_t>> png,
                      const std::filesystem::path &file) {
    // `ok` comes last in each conjunction, so flushing and closing still run after an earlier
    // failure and the stream is always closed.
    bool ok = png && std::fwrite(png->data(), 1, png->size(), out.get()) == png->size();
    ok = std::fflush(out.get()) == 0 && !std::ferror(out.get()) && ok;
    // release hands the stream to fclose so that the deleter does not close it a second time.
    ok = std::fclose(out.release()) == 0 && ok;
    if (ok)
        return Outcome::written;
    // Only a regular file is ours to remove; a device stays.
    std::error_code ignored;
    if (std::filesystem::is_regular_file(file, ignored))
        std::filesystem::remove(file, ignored);
    return Outcome::cannotComplete;
}

Outcome write(std::span<const std::uint8_t> png, const std::filesystem::path &file) {
    // "wb" truncates an existing file, so a failed write leaves none of its earlier content.
    std::unique_ptr<std::FILE, FileCloser> out(std::fopen(file.c_str(), "wb"));
    if (!out)
        return Outcome::cannotCreate;
    return finish(std::move(out), png, file);
}

Outcome write(const RGBAImage &image, const std::filesystem::path &file) {
    std::unique_ptr<std::FILE, FileCloser> out(std::fopen(file.c_str(), "wb"));
    if (!out)
        return Outcome::cannotCreate;
    std::optional<std::vector<std::uint8_t>> png = encode(image);
    // An encoding failure still goes through finish with no bytes, so the file just created is
    // removed.
    if (!png)
        return finish(std::move(out), std::nullopt, file);
    return finish(std::move(out), std::span<const std::uint8_t>(*png), file);
}

} // namespace plumet::PNGFile
