/*
 * Decodes JPEG 2000 data held in memory into an opaque `RGBAImage` with OpenJPEG. The bytes reach
 * the library through three callbacks that move one offset over the span, and the codec, stream
 * and image are held by `unique_ptr`s with deleters, so every early return frees what was made.
 * The header is read first, so the pixel budget is checked before any decoding. The first one,
 * three or four components are then scaled to 8 bits, sampled at the nearest position and combined
 * as gray, RGB, YCC or CMYK. Library messages are discarded.
 */
#include "Platform/JPEG2000.hpp"

#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace plumet::JPEG2000 {

namespace {

struct MemoryStream {
    std::span<const std::uint8_t> bytes;
    std::size_t offset = 0;
};

struct CodecDeleter {
    void operator()(opj_codec_t *codec) const { opj_destroy_codec(codec); }
};
struct StreamDeleter {
    void operator()(opj_stream_t *stream) const { opj_stream_destroy(stream); }
};
struct ImageDeleter {
    void operator()(opj_image_t *image) const { opj_image_destroy(image); }
};

} // namespace

// Copies at most what is left, so a read near the end comes back short. When nothing is left it
// answers -1, which OpenJPEG takes as the end of the stream.
static OPJ_SIZE_T readBytes(void *buffer, OPJ_SIZE_T count, void *user) {
    auto *stream = static_cast<MemoryStream *>(user);
    std::size_t left = stream->bytes.size() - stream->offset;
    if (left == 0)
        return static_cast<OPJ_SIZE_T>(-1);
    std::size_t n = std::min<std::size_t>(count, left);
    std::memcpy(buffer, stream->bytes.data() + stream->offset, n);
    stream->offset += n;
    return n;
}

// Clamps the move to the start or the end and answers the distance actually moved, negative going
// back. With the offset at 10, a count of -20 moves back 10 and answers -10.
static OPJ_OFF_T skipBytes(OPJ_OFF_T count, void *user) {
    auto *stream = static_cast<MemoryStream *>(user);
    if (count < 0) {
        std::size_t back = std::min<std::size_t>(std::size_t(-count), stream->offset);
        stream->offset -= back;
        return -OPJ_OFF_T(back);
    }
    std::size_t n =
        std::min<std::size_t>(std::size_t(count), stream->bytes.size() - stream->offset);
    stream->offset += n;
    return OPJ_OFF_T(n);
}

// A position equal to the size, the end, is allowed. A position past it is refused, and the offset
// is left where it was.
static OPJ_BOOL seekTo(OPJ_OFF_T position, void *user) {
    auto *stream = static_cast<MemoryStream *>(user);
    if (position < 0 || std::size_t(position) > stream->bytes.size())
        return OPJ_FALSE;
    stream->offset = std::size_t(position);
    return OPJ_TRUE;
}

static void ignoreMessage(const char *, void *) {}

// A JP2 file starts with its signature box; anything else is taken as a bare
// code stream.
static OPJ_CODEC_FORMAT formatOf(std::span<const std::uint8_t> bytes) {
    static const std::uint8_t signature[] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' '};
    if (bytes.size() >= sizeof signature && std::equal(signature, signature + 8, bytes.begin()))
        return OPJ_CODEC_JP2;
    return OPJ_CODEC_J2K;
}

// A signed sample is first shifted up by 2^(prec-1), so -128 at 8 bits becomes 0. Then it is
// clamped and rescaled to 0–255 with rounding: at 12 bits, max is 4095, and 2048 gives (2048·255 +
// 2047) / 4095 = 128.
static std::uint8_t to8Bits(const opj_image_comp_t &comp, std::size_t index) {
    int value = comp.data[index];
    if (comp.sgnd)
        value += 1 << (comp.prec - 1);
    int max = (1 << comp.prec) - 1;
    value = std::clamp(value, 0, max);
    return std::uint8_t(comp.prec == 8 ? value : (value * 255 + max / 2) / max);
}

// Adding 0.5 before the conversion truncates rounds to the nearest byte.
static std::uint8_t clampByte(double v) { return std::uint8_t(std::clamp(v + 0.5, 0.0, 255.0)); }

std::optional<RGBAImage> decode(std::span<const std::uint8_t> bytes, std::uint64_t maxPixels) {
    if (bytes.size() < 2)
        return std::nullopt;
    std::unique_ptr<opj_codec_t, CodecDeleter> codec(opj_create_decompress(formatOf(bytes)));
    if (!codec)
        return std::nullopt;
    opj_set_info_handler(codec.get(), ignoreMessage, nullptr);
    opj_set_warning_handler(codec.get(), ignoreMessage, nullptr);
    opj_set_error_handler(codec.get(), ignoreMessage, nullptr);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(codec.get(), &parameters))
        return std::nullopt;

    MemoryStream memory{bytes, 0};
    std::unique_ptr<opj_stream_t, StreamDeleter> stream(opj_stream_default_create(OPJ_TRUE));
    if (!stream)
        return std::nullopt;
    opj_stream_set_user_data(stream.get(), &memory, nullptr);
    opj_stream_set_user_data_length(stream.get(), bytes.size());
    opj_stream_set_read_function(stream.get(), readBytes);
    opj_stream_set_skip_function(stream.get(), skipBytes);
    opj_stream_set_seek_function(stream.get(), seekTo);

    opj_image_t *rawImage = nullptr;
    if (!opj_read_header(stream.get(), codec.get(), &rawImage))
        return std::nullopt;
    std::unique_ptr<opj_image_t, ImageDeleter> image(rawImage);
    std::uint64_t width = image->x1 - image->x0;
    std::uint64_t height = image->y1 - image->y0;
    // The area is checked from the header alone, before `opj_decode` produces any samples.
    if (width == 0 || height == 0 || width * height > maxPixels || image->numcomps == 0)
        return std::nullopt;
    if (!opj_decode(codec.get(), stream.get(), image.get()) ||
        !opj_end_decompress(codec.get(), stream.get()))
        return std::nullopt;

    // Two components count as gray, and the second is ignored. Four or more are read as ink only
    // when the colour space says CMYK; otherwise the first three are used as RGB.
    unsigned colours = image->numcomps >= 4 ? 4 : image->numcomps >= 3 ? 3 : 1;
    if (image->color_space != OPJ_CLRSPC_CMYK && colours == 4)
        colours = 3; // RGB with alpha
    for (unsigned i = 0; i < colours; ++i) {
        const opj_image_comp_t &comp = image->comps[i];
        // Only the components that will be read are checked. They must all share the first one's
        // precision, because each is scaled by its own `prec` but combined as equals.
        if (!comp.data || comp.prec < 1 || comp.prec > 16 || comp.w == 0 || comp.h == 0 ||
            comp.prec != image->comps[0].prec)
            return std::nullopt;
    }

    RGBAImage out{int(width), int(height), std::vector<std::uint32_t>(width * height)};
    bool ycc = image->color_space == OPJ_CLRSPC_SYCC;
    std::uint8_t v[4] = {0, 0, 0, 0};
    for (std::uint64_t y = 0; y < height; ++y) {
        for (std::uint64_t x = 0; x < width; ++x) {
            // Subsampled components are read at the nearest sample.
            for (unsigned i = 0; i < colours; ++i) {
                const opj_image_comp_t &comp = image->comps[i];
                // Maps a picture position onto a smaller component grid. With a width of 100 and a
                // component 50 wide, x = 99 reads sample 99·50/100 = 49.
                std::size_t cx = std::min<std::size_t>(x * comp.w / width, comp.w - 1);
                std::size_t cy = std::min<std::size_t>(y * comp.h / height, comp.h - 1);
                v[i] = to8Bits(comp, cy * comp.w + cx);
            }
            std::uint32_t pixel;
            if (colours == 1) {
                pixel = RGBAImage::pack(255, v[0], v[0], v[0]);
            } else if (colours == 4) {
                // Each ink is inverted and darkened by black: c = 0 with k = 0 gives 255, and c =
                // 255 gives 0 whatever k is. Integer division truncates.
                auto ink = [&](int c) { return std::uint8_t((255 - c) * (255 - v[3]) / 255); };
                pixel = RGBAImage::pack(255, ink(v[0]), ink(v[1]), ink(v[2]));
            } else if (ycc) {
                // Chroma is centred on 128, and the coefficients are the full-range YCbCr-to-RGB
                // ones.
                double Y = v[0], cb = v[1] - 128.0, cr = v[2] - 128.0;
                pixel = RGBAImage::pack(255, clampByte(Y + 1.402 * cr),
                                        clampByte(Y - 0.344136 * cb - 0.714136 * cr),
                                        clampByte(Y + 1.772 * cb));
            } else {
                pixel = RGBAImage::pack(255, v[0], v[1], v[2]);
            }
            out.pixels[y * width + x] = pixel;
        }
    }
    return out;
}

} // namespace plumet::JPEG2000
