#include "Platform/ImageCodec/ImageCodecParts.hpp"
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

// The smallest of TurboJPEG's scale factors that still gives at least
// `maxPixels` on the longer side, so the rest of the reduction averages
// real pixels; 1/1 when the picture is no larger than that.
static tjscalingfactor chooseScale(int width, int height, std::optional<int> maxPixels) {
    tjscalingfactor best{1, 1};
    if (!maxPixels)
        return best;
    int count = 0;
    tjscalingfactor *factors = tjGetScalingFactors(&count);
    int longer = std::max(width, height);
    for (int i = 0; factors && i < count; ++i) {
        const tjscalingfactor &f = factors[i];
        if (f.num > f.denom)
            continue;
        int scaled = TJSCALED(longer, f);
        if (scaled >= *maxPixels && f.num * best.denom < best.num * f.denom)
            best = f;
    }
    return best;
}

std::optional<Decoded> decodeJPEG(std::span<const std::uint8_t> bytes,
                                  std::optional<int> maxPixels) {
    TurboJPEGPtr handle(tjInitDecompress());
    if (!handle || bytes.size() > 0xFFFFFFFFu - 2)
        return std::nullopt;
    // The decoder fills in what a stream cut short lacks and only warns, and
    // it warns of faults that lose nothing too (stray bytes before a
    // marker), so how the stream ends decides what a warning means.
    const JPEGWalk::Ending ending = JPEGWalk::ending(bytes);
    Decoded decoded;
    try {
        // A stream that lacks only its end marker is given one: the decoder
        // puts in the same marker where the bytes run out, warning that it
        // did, and so its picture is the one it decodes either way; given
        // the marker, it warns only when the last scan's data runs short.
        std::vector<std::uint8_t> closed;
        std::span<const std::uint8_t> input = bytes;
        if (ending == JPEGWalk::Ending::scansComplete) {
            closed.reserve(bytes.size() + 2);
            closed.assign(bytes.begin(), bytes.end());
            closed.push_back(0xFF);
            closed.push_back(0xD9);
            input = closed;
        }
        auto *data = const_cast<unsigned char *>(input.data());
        auto size = static_cast<unsigned long>(input.size());
        int width = 0, height = 0, subsampling = 0, colorspace = 0;
        if (tjDecompressHeader3(handle.get(), data, size, &width, &height, &subsampling,
                                &colorspace) != 0)
            return std::nullopt;
        // The decoder's own reading of the header decides what it allocates.
        if (width <= 0 || height <= 0 ||
            std::uint64_t(width) * std::uint64_t(height) > maxPixelCount)
            return std::nullopt;
        tjscalingfactor scale = chooseScale(width, height, maxPixels);
        RGBAImage &image = decoded.picture;
        image.width = TJSCALED(width, scale);
        image.height = TJSCALED(height, scale);
        bool cmyk = colorspace == TJCS_CMYK || colorspace == TJCS_YCCK;
        image.pixels.resize(std::size_t(image.width) * image.height);
        std::vector<std::uint8_t> cmykPixels;
        unsigned char *target = reinterpret_cast<unsigned char *>(image.pixels.data());
        if (cmyk) {
            cmykPixels.resize(image.pixels.size() * 4);
            target = cmykPixels.data();
        }
        int result = tjDecompress2(handle.get(), data, size, target, image.width, image.width * 4,
                                   image.height, cmyk ? TJPF_CMYK : nativeArgbFormat, 0);
        if (result != 0 && tjGetErrorCode(handle.get()) != TJERR_WARNING)
            return std::nullopt;
        decoded.partMissing = ending == JPEGWalk::Ending::cut ||
                              (ending == JPEGWalk::Ending::scansComplete && result != 0);
        if (cmyk) {
            // CMYK JPEGs are written inverted (Adobe): each byte is 255 − ink.
            for (std::size_t i = 0; i < image.pixels.size(); ++i) {
                const std::uint8_t *p = &cmykPixels[i * 4];
                auto channel = [&](int c) { return std::uint8_t(p[c] * p[3] / 255); };
                image.pixels[i] = RGBAImage::pack(255, channel(0), channel(1), channel(2));
            }
        }
    } catch (const std::bad_alloc &) {
        return std::nullopt;
    }
    return decoded;
}

bool jpegPartMissing(std::span<const std::uint8_t> bytes) {
    switch (JPEGWalk::ending(bytes)) {
    case JPEGWalk::Ending::endMarker:
        return false;
    case JPEGWalk::Ending::cut:
        return true;
    case JPEGWalk::Ending::scansComplete:
        break;
    }
    // Only the decoder can tell whether the last scan is whole; at its
    // smallest size it still reads every bit of every scan.
    std::optional<Decoded> decoded = decodeJPEG(bytes, 1);
    return !decoded || decoded->partMissing;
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
