#pragma once

#include "Base/Image.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace plumet {

class ImageCodecError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

enum class ImageFormat { jpeg, png, webp };

// What a picture file's header says, read without decoding pixels.
struct ImageInfo {
    ImageFormat format = ImageFormat::jpeg;
    int width = 0;       // as stored
    int height = 0;      // as stored
    int orientation = 1; // EXIF orientation, 1 to 8

    bool swapsSides() const { return orientation >= 5 && orientation <= 8; }
    // The size the picture is seen at once its orientation is applied.
    int orientedWidth() const { return swapsSides() ? height : width; }
    int orientedHeight() const { return swapsSides() ? width : height; }

    bool operator==(const ImageInfo &) const = default;
};

// Decoding and encoding of JPEG, PNG and WebP files. Every decode applies the
// file's EXIF orientation, so what comes back is upright.
namespace ImageCodec {

// The format told by the first bytes, whatever the file is called.
std::optional<ImageFormat> detectFormat(std::span<const std::uint8_t> bytes);

// The header's size and orientation; absent for anything that is not a picture
// of a known format or whose size is not positive.
std::optional<ImageInfo> probe(std::span<const std::uint8_t> bytes);

// As `probe`, reading only as much of the file as the header needs.
std::optional<ImageInfo> probeFile(const std::filesystem::path &path);

// Decodes the picture, upright. With `maxPixels` the longer side of the result
// is at most that many pixels (a picture already smaller keeps its size), and
// JPEG and WebP are decoded directly at a reduced size.
std::optional<RGBAImage> decode(std::span<const std::uint8_t> bytes,
                                std::optional<int> maxPixels = std::nullopt);

std::optional<RGBAImage> decodeFile(const std::filesystem::path &path,
                                    std::optional<int> maxPixels = std::nullopt);

// Area-averaging resize where it halves the picture or more, bilinear otherwise.
RGBAImage resize(const RGBAImage &image, int width, int height);

// Applies an EXIF orientation (1 to 8; anything else leaves the picture as it is).
RGBAImage orient(const RGBAImage &image, int orientation);

// Encoders for exports and page images. Throw ImageCodecError on failure.
std::vector<std::uint8_t> encodeJPEG(const RGBAImage &image, int quality = 92);
std::vector<std::uint8_t> encodePNG(const RGBAImage &image);

// Reads a whole file; absent when it cannot be read.
std::optional<std::vector<std::uint8_t>> readFile(const std::filesystem::path &path);

} // namespace ImageCodec
} // namespace plumet
