#include "Platform/ImageCodec/ImageCodecParts.hpp"
#include "Platform/ImageCodec/JPEGDecompressor.hpp"
#include "Platform/ImageCodec/JPEGWalk.hpp"

#include <turbojpeg.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

namespace plumet::ImageCodec::detail {

namespace {
struct TurboJPEGDeleter {
    void operator()(void *handle) const { tjDestroy(handle); }
};
using TurboJPEGPtr = std::unique_ptr<void, TurboJPEGDeleter>;

struct TurboJPEGBufferDeleter {
    void operator()(unsigned char *buffer) const { tjFree(buffer); }
};

// TurboJPEG's pixel format whose bytes in memory are our native-endian ARGB words.
constexpr int nativeArgbFormat = std::endian::native == std::endian::little ? TJPF_BGRA : TJPF_ARGB;
} // namespace

// Walks the marker segments up to the start of the scan: the frame header
// gives the size, an APP1 "Exif" segment the orientation.
HeaderRead probeJPEG(std::span<const std::uint8_t> bytes) {
    using JPEGWalk::isStartOfFrame;
    using JPEGWalk::readBigEndian16;
    if (bytes.size() < 3 || bytes[0] != 0xFF || bytes[1] != 0xD8)
        return {};
    std::optional<ImageInfo> frame;
    int orientation = 1;
    std::size_t pos = 2;
    while (true) {
        if (pos >= bytes.size())
            return {std::nullopt, true};
        if (bytes[pos] != 0xFF)
            return {};
        while (pos < bytes.size() && bytes[pos] == 0xFF)
            ++pos;
        if (pos >= bytes.size())
            return {std::nullopt, true};
        std::uint8_t marker = bytes[pos++];
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;
        if (marker == 0xD9)
            return {};
        if (pos + 2 > bytes.size())
            return {std::nullopt, true};
        int length = readBigEndian16(&bytes[pos]);
        if (length < 2)
            return {};
        if (pos + std::size_t(length) > bytes.size())
            return {std::nullopt, true};
        const std::uint8_t *payload = &bytes[pos + 2];
        std::size_t payloadSize = std::size_t(length) - 2;
        if (isStartOfFrame(marker)) {
            if (payloadSize < 5)
                return {};
            frame = ImageInfo{ImageFormat::jpeg, readBigEndian16(payload + 3),
                              readBigEndian16(payload + 1), 1};
        } else if (marker == 0xE1 && payloadSize >= 6 && std::memcmp(payload, "Exif\0\0", 6) == 0) {
            orientation = exifOrientation({payload, payloadSize});
        } else if (marker == 0xDA) {
            break;
        }
        pos += std::size_t(length);
    }
    if (!frame || frame->width <= 0 || frame->height <= 0)
        return {};
    frame->orientation = orientation;
    return {frame, false};
}

// The eighths of the stored size to decode at: the fewest that still give
// at least `maxPixels` on the longer side, so that the rest of the
// reduction averages real pixels; all eight when the picture is no larger
// than that.
static int chooseEighths(int width, int height, std::optional<int> maxPixels) {
    if (!maxPixels)
        return 8;
    const long long longer = std::max(width, height);
    for (int eighths = 1; eighths < 8; ++eighths) {
        if ((longer * eighths + 7) / 8 >= *maxPixels)
            return eighths;
    }
    return 8;
}

// `decodeJPEG` for a stream whose ending the walk has told.
static std::optional<Decoded> decodeEnding(std::span<const std::uint8_t> bytes,
                                           std::optional<int> maxPixels, JPEGWalk::Ending ending) {
    JPEGDecompressor decompressor(bytes);
    if (!decompressor.readHeader())
        return std::nullopt;
    const int width = decompressor.width();
    const int height = decompressor.height();
    // The decoder's own reading of the header decides what it allocates.
    if (width <= 0 || height <= 0 || std::uint64_t(width) * std::uint64_t(height) > maxPixelCount)
        return std::nullopt;
    Decoded decoded;
    RGBAImage &image = decoded.picture;
    if (!decompressor.chooseOutput(chooseEighths(width, height, maxPixels), image.width,
                                   image.height))
        return std::nullopt;
    const bool ink = decompressor.storedAsInk();
    try {
        image.pixels.resize(std::size_t(image.width) * std::size_t(image.height));
        std::vector<std::uint8_t> inkPixels;
        auto *target = reinterpret_cast<std::uint8_t *>(image.pixels.data());
        if (ink) {
            inkPixels.resize(image.pixels.size() * 4);
            target = inkPixels.data();
        }
        if (!decompressor.readPixels(target, std::size_t(image.width) * 4))
            return std::nullopt;
        if (ink) {
            // CMYK JPEGs are written inverted (Adobe): each byte is 255 − ink.
            for (std::size_t i = 0; i < image.pixels.size(); ++i) {
                const std::uint8_t *p = &inkPixels[i * 4];
                auto channel = [&](int c) { return std::uint8_t(p[c] * p[3] / 255); };
                image.pixels[i] = RGBAImage::pack(255, channel(0), channel(1), channel(2));
            }
        }
    } catch (const std::bad_alloc &) {
        return std::nullopt;
    }
    // The walk tells a stream that stops inside a segment, before its scans
    // send the whole picture, or in a coding whose decoder reads on past
    // the end without a word; the decoder tells a scan whose data ran out,
    // which an end marker put after the bytes that arrived does not hide,
    // and damaged data.
    decoded.flaw = ending == JPEGWalk::Ending::cut ? PictureFlaw::endsEarly : decompressor.flaw();
    return decoded;
}

std::optional<Decoded> decodeJPEG(std::span<const std::uint8_t> bytes,
                                  std::optional<int> maxPixels) {
    return decodeEnding(bytes, maxPixels, JPEGWalk::ending(bytes));
}

bool jpegEndsCutOff(std::span<const std::uint8_t> bytes) {
    return JPEGWalk::ending(bytes) == JPEGWalk::Ending::cut;
}

PictureFlaw jpegFlaw(std::span<const std::uint8_t> bytes) {
    const JPEGWalk::Ending ending = JPEGWalk::ending(bytes);
    if (ending == JPEGWalk::Ending::cut)
        return PictureFlaw::endsEarly;
    // Only the decoder can tell whether the last scan is whole and the data
    // sound, end marker or not; at its smallest size it still reads every
    // bit of every scan.
    std::optional<Decoded> decoded = decodeEnding(bytes, 1, ending);
    return decoded ? decoded->flaw : PictureFlaw::endsEarly;
}

} // namespace plumet::ImageCodec::detail

namespace plumet::ImageCodec {

std::vector<std::uint8_t> encodeJPEG(PixelRows pixels, int quality) {
    using namespace detail;
    if (pixels.width <= 0 || pixels.height <= 0 || !pixels.data)
        throw ImageCodecError("Cannot encode an empty picture.");
    TurboJPEGPtr handle(tjInitCompress());
    if (!handle)
        throw ImageCodecError("The JPEG encoder could not be started.");
    unsigned char *out = nullptr;
    unsigned long outSize = 0;
    int result =
        tjCompress2(handle.get(), pixels.data, pixels.width, pixels.stride, pixels.height,
                    nativeArgbFormat, &out, &outSize, TJSAMP_444, std::clamp(quality, 1, 100), 0);
    std::unique_ptr<unsigned char, TurboJPEGBufferDeleter> owned(out);
    if (result != 0 || !out)
        throw ImageCodecError(std::string("JPEG encoding failed: ") + tjGetErrorStr2(handle.get()));
    return {out, out + outSize};
}

std::vector<std::uint8_t> encodeJPEG(const RGBAImage &image, int quality) {
    return encodeJPEG(PixelRows{reinterpret_cast<const std::uint8_t *>(image.pixels.data()),
                                image.width, image.height, image.width * 4},
                      quality);
}

} // namespace plumet::ImageCodec
