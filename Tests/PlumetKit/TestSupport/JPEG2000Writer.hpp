/*
 * Encodes an RGBAImage losslessly with OpenJPEG, as a raw JPEG 2000 codestream or a JP2 file, into
 * memory. The picture's red channel, or its red, green and blue channels, are copied into an image
 * of 8-bit components. The encoder writes through a stream whose write, skip and seek callbacks
 * grow and move through the byte vector of a JPEG2000Output. Setup, start, encode and end run in
 * that order and stop at the first failure; the stream, codec and image are destroyed before any
 * failure is thrown.
 */
#pragma once

// Writes small lossless JPEG 2000 pictures for tests, with OpenJPEG's encoder.

#include "Base/Image.hpp"

#include <openjpeg.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace plumet::testing {

// `position` is where the next write lands; after a seek back it lies inside `bytes`, and later
// writes overwrite what is there.
struct JPEG2000Output {
    std::vector<std::uint8_t> bytes;
    std::size_t position = 0;
};

inline OPJ_SIZE_T jpeg2000Write(void *buffer, OPJ_SIZE_T count, void *user) {
    auto *out = static_cast<JPEG2000Output *>(user);
    auto *bytes = static_cast<std::uint8_t *>(buffer);
    // Grows only when the write reaches past the end: with 10 bytes held, position 4 and count 8,
    // the vector becomes 12 bytes and bytes 4 to 11 are replaced.
    if (out->bytes.size() < out->position + count)
        out->bytes.resize(out->position + count);
    std::memcpy(out->bytes.data() + out->position, bytes, count);
    out->position += count;
    return count;
}
inline OPJ_OFF_T jpeg2000Skip(OPJ_OFF_T count, void *user) {
    auto *out = static_cast<JPEG2000Output *>(user);
    // A skip past the end fills the gap with zero bytes through the resize.
    out->position += std::size_t(count);
    if (out->bytes.size() < out->position)
        out->bytes.resize(out->position);
    return count;
}
inline OPJ_BOOL jpeg2000Seek(OPJ_OFF_T position, void *user) {
    // Moves the position without resizing; a later write or skip grows the vector as needed.
    static_cast<JPEG2000Output *>(user)->position = std::size_t(position);
    return OPJ_TRUE;
}

// `gray` writes one component (the red channel), else three.
inline std::vector<std::uint8_t> writeJPEG2000(const RGBAImage &picture, bool gray, bool jp2) {
    int components = gray ? 1 : 3;
    std::vector<opj_image_cmptparm_t> parms(components);
    for (auto &p : parms) {
        std::memset(&p, 0, sizeof p);
        p.dx = p.dy = 1;
        p.w = OPJ_UINT32(picture.width);
        p.h = OPJ_UINT32(picture.height);
        p.prec = 8;
    }
    opj_image_t *image = opj_image_create(OPJ_UINT32(components), parms.data(),
                                          gray ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB);
    image->x1 = OPJ_UINT32(picture.width);
    image->y1 = OPJ_UINT32(picture.height);
    // Pixels and component samples share the same row-major index, so the pixel count must match
    // width times height.
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        std::uint32_t p = picture.pixels[i];
        image->comps[0].data[i] = RGBAImage::red(p);
        if (!gray) {
            image->comps[1].data[i] = RGBAImage::green(p);
            image->comps[2].data[i] = RGBAImage::blue(p);
        }
    }
    opj_cparameters_t parameters;
    opj_set_default_encoder_parameters(&parameters);
    // One resolution means no wavelet decomposition levels.
    parameters.numresolution = 1;
    parameters.tcp_numlayers = 1;
    parameters.tcp_rates[0] = 0; // lossless
    parameters.cp_disto_alloc = 1;
    opj_codec_t *codec = opj_create_compress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    JPEG2000Output out;
    // OPJ_FALSE makes this an output stream.
    opj_stream_t *stream = opj_stream_default_create(OPJ_FALSE);
    opj_stream_set_user_data(stream, &out, nullptr);
    opj_stream_set_write_function(stream, jpeg2000Write);
    opj_stream_set_skip_function(stream, jpeg2000Skip);
    opj_stream_set_seek_function(stream, jpeg2000Seek);
    bool ok = opj_setup_encoder(codec, &parameters, image) &&
              opj_start_compress(codec, image, stream) && opj_encode(codec, stream) &&
              opj_end_compress(codec, stream);
    // Cleanup runs whether or not encoding succeeded, so nothing leaks when the error is thrown.
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    if (!ok)
        throw std::runtime_error("JPEG 2000 encoding failed");
    return out.bytes;
}

} // namespace plumet::testing
