/*
 * Reads WebP files with libwebp. The probe takes the size from the bitstream features, and the
 * orientation from an EXIF chunk found through the demuxer. The decoder writes premultiplied
 * pixels straight into an `RGBAImage`, scaled down inside libwebp when `maxPixels` asks for less.
 */
#include "Platform/ImageCodec/ImageCodecParts.hpp"

#include <webp/decode.h>
#include <webp/demux.h>

#include <bit>
#include <memory>

namespace plumet::ImageCodec::detail {

namespace {
struct WebPDemuxDeleter {
    void operator()(WebPDemuxer *demux) const { WebPDemuxDelete(demux); }
};

// libwebp's premultiplied mode whose bytes in memory are our native-endian ARGB words.
constexpr WEBP_CSP_MODE nativeArgbMode =
    std::endian::native == std::endian::little ? MODE_bgrA : MODE_Argb;
} // namespace

// WebP keeps its EXIF chunk after the image data, so the orientation needs the
// whole file; the size alone is in the first bytes.
HeaderRead probeWebP(std::span<const std::uint8_t> bytes) {
    WebPBitstreamFeatures features;
    VP8StatusCode status = WebPGetFeatures(bytes.data(), bytes.size(), &features);
    // Only the first bytes are needed for the size, so too few of them means "needs more".
    if (status == VP8_STATUS_NOT_ENOUGH_DATA)
        return {std::nullopt, true};
    if (status != VP8_STATUS_OK || features.width <= 0 || features.height <= 0)
        return {};
    ImageInfo info{ImageFormat::webp, features.width, features.height, 1};

    WebPData data{bytes.data(), bytes.size()};
    WebPDemuxState state = WEBP_DEMUX_PARSING_HEADER;
    std::unique_ptr<WebPDemuxer, WebPDemuxDeleter> demux(WebPDemuxPartial(&data, &state));
    // While the demuxer is still on the header, or has the header but not the later chunks where
    // EXIF lies, more bytes are needed. Any other failure keeps the size, with orientation 1.
    if (!demux || state != WEBP_DEMUX_DONE) {
        bool truncated = state == WEBP_DEMUX_PARSING_HEADER || state == WEBP_DEMUX_PARSED_HEADER;
        if (truncated)
            return {std::nullopt, true};
        return {info, false};
    }
    // Only when the file's flags declare EXIF is the first EXIF chunk (numbered from 1) looked
    // for.
    if (WebPDemuxGetI(demux.get(), WEBP_FF_FORMAT_FLAGS) & EXIF_FLAG) {
        WebPChunkIterator chunk;
        if (WebPDemuxGetChunk(demux.get(), "EXIF", 1, &chunk)) {
            info.orientation = exifOrientation({chunk.chunk.bytes, chunk.chunk.size});
            WebPDemuxReleaseChunkIterator(&chunk);
        }
    }
    return {info, false};
}

std::optional<RGBAImage> decodeWebP(std::span<const std::uint8_t> bytes,
                                    std::optional<int> maxPixels) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config))
        return std::nullopt;
    if (WebPGetFeatures(bytes.data(), bytes.size(), &config.input) != VP8_STATUS_OK)
        return std::nullopt;
    int width = config.input.width;
    int height = config.input.height;
    // The decoder's own reading of the header decides what it allocates.
    if (width <= 0 || height <= 0 || std::uint64_t(width) * std::uint64_t(height) > maxPixelCount)
        return std::nullopt;
    // `fittedSize` keeps the size when it already fits. Otherwise libwebp decodes directly at the
    // smaller size, so no full-size buffer is ever made.
    if (maxPixels) {
        auto [w, h] = fittedSize(width, height, *maxPixels);
        if (w != width || h != height) {
            config.options.use_scaling = 1;
            config.options.scaled_width = width = w;
            config.options.scaled_height = height = h;
        }
    }
    RGBAImage image;
    image.width = width;
    image.height = height;
    try {
        image.pixels.resize(std::size_t(width) * height);
    } catch (const std::bad_alloc &) {
        return std::nullopt;
    }
    config.output.colorspace = nativeArgbMode;
    // The decoder writes into `image.pixels` itself, bounded by the size given.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = reinterpret_cast<std::uint8_t *>(image.pixels.data());
    config.output.u.RGBA.stride = width * 4;
    config.output.u.RGBA.size = image.byteSize();
    VP8StatusCode status = WebPDecode(bytes.data(), bytes.size(), &config);
    // This releases what the decoder holds; with external memory, the pixels stay in `image`.
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK)
        return std::nullopt;
    return image;
}

} // namespace plumet::ImageCodec::detail
