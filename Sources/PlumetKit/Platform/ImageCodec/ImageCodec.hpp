#pragma once

#include "Base/Image.hpp"
#include "Base/PictureFlaw.hpp"
#include "Base/ReceivedLimits.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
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

// Only regular files are read as pictures, and none larger than this: a
// FIFO would block every reader for ever and a sparse file of gigabytes
// would be read whole into memory.
inline constexpr std::size_t maxFileBytes = ReceivedLimits::largestPicture;
// No print needs more pixels than this (a spread of 17 × 8.5 inches at 600
// pixels per inch is 52 million); a header that declares more counts as no
// picture, however small its file.
inline constexpr std::uint64_t maxPixelCount = 100'000'000;

// The format told by the first bytes, whatever the file is called.
std::optional<ImageFormat> detectFormat(std::span<const std::uint8_t> bytes);

// The header's size and orientation; absent for anything that is not a picture
// of a known format, whose size is not positive or whose pixels are more than
// `maxPixelCount`.
std::optional<ImageInfo> probe(std::span<const std::uint8_t> bytes);

// Why a file cannot be read as a picture.
enum class FileFault {
    notRegularFile, // missing, a folder, a FIFO, a device
    tooLarge,       // more than `maxFileBytes`
    tooManyPixels,  // its header declares more than `maxPixelCount`
    noPicture,      // no header of a known format, or a size that is not positive
};

struct FileProbe {
    std::optional<ImageInfo> info; // the header as read, also when it declares too many pixels
    std::optional<FileFault> fault;
};

// Reads a file's header, only as much of it as the header needs.
FileProbe inspectFile(const std::filesystem::path &path);

// The header of a file that has no fault; absent otherwise.
std::optional<ImageInfo> probeFile(const std::filesystem::path &path);

// Decodes the picture, upright. With `maxPixels` the longer side of the result
// is at most that many pixels (a picture already smaller keeps its size), and
// JPEG and WebP are decoded directly at a reduced size.
std::optional<RGBAImage> decode(std::span<const std::uint8_t> bytes,
                                std::optional<int> maxPixels = std::nullopt);

std::optional<RGBAImage> decodeFile(const std::filesystem::path &path,
                                    std::optional<int> maxPixels = std::nullopt);

// A decoded picture, and how it falls short of the one its file was made
// to hold (`PictureFlaw`). A JPEG cut short still decodes, its decoder
// making up what is missing in grey (below the rows that arrived, or as a
// blur of a progressive picture), and a damaged one decodes garbled, so
// every reader draws the same picture; whoever judges the file tells the
// author from `flaw`. A JPEG that lacks only its two-byte end marker is
// whole: it decodes to the same pixels as with it. One cut short and then
// closed with an end marker (a download "repaired") is cut short all the
// same: its scans stop before they send the whole picture, or its decoder
// meets the marker before the last scan's data is all read.
struct Decoded {
    RGBAImage picture;
    PictureFlaw flaw = PictureFlaw::none;
};

// `decode` and `decodeFile`, telling also how the picture falls short.
std::optional<Decoded> decodeChecked(std::span<const std::uint8_t> bytes,
                                     std::optional<int> maxPixels = std::nullopt);
std::optional<Decoded> decodeFileChecked(const std::filesystem::path &path,
                                         std::optional<int> maxPixels = std::nullopt);

// How a picture file's picture falls short, as `decodeChecked` tells it,
// for bytes that decode. A JPEG whose markers show it cut off is told from
// them; any other is decoded at its smallest size, since only the decoder
// can tell whether its last scan's data is whole and its data sound, end
// marker or not.
PictureFlaw flaw(std::span<const std::uint8_t> bytes);

// `flaw` as far as it is told without decoding: `endsEarly` for a JPEG
// whose markers show it cut off, none for a PNG or a WebP, absent for any
// other JPEG, which only its decoder can judge.
std::optional<PictureFlaw> flawFromMarkers(std::span<const std::uint8_t> bytes);

// Area-averaging resize where it halves the picture or more, bilinear otherwise.
RGBAImage resize(const RGBAImage &image, int width, int height);

// Applies an EXIF orientation (1 to 8; anything else leaves the picture as it is).
RGBAImage orient(const RGBAImage &image, int orientation);

// 32-bit pixels in memory as cairo's image surfaces and `RGBAImage` hold
// them: native-endian 0xAARRGGBB words, `stride` bytes from one row to the
// next. The encoders read them where they lie.
struct PixelRows {
    const std::uint8_t *data = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
};

// Encoders for exports, page images and imported pictures. Decoding answers
// none for bytes it cannot read; encoding throws ImageCodecError instead.

// JPEG at `quality` (1 to 100) with full colour resolution. JPEG has no
// alpha: the fourth byte is ignored, so transparent parts come out as their
// premultiplied colour over black.
std::vector<std::uint8_t> encodeJPEG(PixelRows pixels, int quality);
std::vector<std::uint8_t> encodeJPEG(const RGBAImage &image, int quality = 92);

// PNG with the picture's alpha, stored straight as PNG keeps it.
std::vector<std::uint8_t> encodePNG(const RGBAImage &image);

// An opaque PNG of 8-bit RGB marked as sRGB, the alpha dropped: page
// pictures as the exports write them.
std::vector<std::uint8_t> encodeOpaquePNG(const RGBAImage &image);

// Reads a whole regular file (following links); absent when it cannot be
// read, is anything else (a FIFO, a device, a folder) or holds more than
// `maxBytes`.
std::optional<std::vector<std::uint8_t>> readFile(const std::filesystem::path &path,
                                                  std::size_t maxBytes = maxFileBytes);

// Reads a file as `readFile` does and hands its bytes to `use`, which must not
// keep them: they lie in a buffer the calling thread keeps for its next file,
// so that reading many files makes and clears no new memory for each. False,
// without calling `use`, when `readFile` would answer absent.
bool withFile(const std::filesystem::path &path, std::size_t maxBytes,
              const std::function<void(std::span<const std::uint8_t>)> &use);

// What one read of a picture file tells of its content: the SHA-256 digest
// of its bytes and, as far as their markers tell it, how its picture falls
// short (`flawFromMarkers`: absent for a JPEG only its decoder can judge,
// which takes several times as long as the digest and is left to whoever
// needs it).
struct FileContent {
    std::array<std::uint8_t, 32> digest{};
    std::optional<PictureFlaw> flaw;

    bool operator==(const FileContent &) const = default;
};

// The content of a picture file's bytes as `readFile` reads them; absent when
// it would answer absent. Remembered for the life of the process by the
// file's stamp, so that a file is read again only once it changed (or while
// it changed only a moment ago).
std::optional<FileContent> fileContent(const std::filesystem::path &path);

// The digest of `fileContent`.
std::optional<std::array<std::uint8_t, 32>> fileDigest(const std::filesystem::path &path);

} // namespace ImageCodec
} // namespace plumet
