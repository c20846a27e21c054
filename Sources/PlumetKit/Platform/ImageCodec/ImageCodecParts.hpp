#pragma once

// The per-format pieces behind ImageCodec; only ImageCodec's own files include this.

#include "Platform/ImageCodec/ImageCodec.hpp"

namespace plumet::ImageCodec::detail {

// A header read from the first bytes of a file: either an answer, or the
// news that the bytes end before the header does.
struct HeaderRead {
    std::optional<ImageInfo> info;
    bool needsMoreBytes = false;
};

HeaderRead probeJPEG(std::span<const std::uint8_t> bytes);
HeaderRead probePNG(std::span<const std::uint8_t> bytes);
HeaderRead probeWebP(std::span<const std::uint8_t> bytes);

// Decoders give the pixels as stored (no orientation). With `maxPixels`, they
// may return a picture larger than asked, never smaller than needed: the
// caller finishes the reduction.
std::optional<Decoded> decodeJPEG(std::span<const std::uint8_t> bytes,
                                  std::optional<int> maxPixels);
// How a JPEG stream's picture falls short, as `decodeJPEG` tells it,
// without decoding when its markers show it cut off.
PictureFlaw jpegFlaw(std::span<const std::uint8_t> bytes);
// Whether a JPEG stream's markers show it cut off: in a segment, before its
// scans send the whole picture, or in a coding whose decoder would read on
// past the end without a word.
bool jpegEndsCutOff(std::span<const std::uint8_t> bytes);
std::optional<RGBAImage> decodePNG(std::span<const std::uint8_t> bytes);
std::optional<RGBAImage> decodeWebP(std::span<const std::uint8_t> bytes,
                                    std::optional<int> maxPixels);

// The orientation tag of an EXIF block, which may start with "Exif\0\0" or
// directly with the TIFF header; 1 when there is none or it is out of range.
int exifOrientation(std::span<const std::uint8_t> exif);

// The size that fits `width` × `height` into `maxPixels` on the longer side,
// keeping proportions; the size itself when it fits already.
std::pair<int, int> fittedSize(int width, int height, int maxPixels);

} // namespace plumet::ImageCodec::detail
