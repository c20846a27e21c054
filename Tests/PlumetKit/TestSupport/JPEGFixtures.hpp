#pragma once

// JPEG streams of the kinds the codec's own encoder does not write
// (progressive), and the places in a stream where a file may stop: before a
// scan, inside one, or just before the end marker.

#include "Base/Image.hpp"
#include "Support/JPEGBytes.hpp"

#include <turbojpeg.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace plumet::testing {

// The picture as a progressive JPEG (a sequence of scans, each refining
// the last), at quality 90.
inline std::vector<std::uint8_t> progressiveJPEG(const RGBAImage &image) {
    std::unique_ptr<void, int (*)(tjhandle)> handle(tjInitCompress(), tjDestroy);
    unsigned char *out = nullptr;
    unsigned long size = 0;
    const int format = std::endian::native == std::endian::little ? TJPF_BGRA : TJPF_ARGB;
    tjCompress2(handle.get(), reinterpret_cast<const unsigned char *>(image.pixels.data()),
                image.width, image.width * 4, image.height, format, &out, &size, TJSAMP_420, 90,
                TJFLAG_PROGRESSIVE);
    std::vector<std::uint8_t> bytes(out, out + size);
    tjFree(out);
    return bytes;
}

} // namespace plumet::testing
