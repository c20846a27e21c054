// The picture readers: a file's header with its EXIF orientation read
// without decoding, the JPEG, PNG and WebP decoders at a small size and at
// full size, whether the file ends before its picture does or is damaged,
// and the JPEG 2000 decoder of pictures in imported PDFs. A picture decodes
// upright at the size its header gives, for the analysis's grid and every
// drawing take their size from the header, and whether part of it is
// missing or garbled is the same however it is asked.

#include "Platform/ImageCodec/ImageCodec.hpp"
#include "Platform/JPEG2000.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>

namespace {

// Pictures of more pixels are passed over: their decoding costs time and
// memory, not new roads through the readers, whose bound on pixels has
// tests of its own.
constexpr std::uint64_t mostPixels = 1 << 18;

bool holdsItsPixels(const plumet::RGBAImage &picture) {
    return picture.width > 0 && picture.height > 0 &&
           picture.pixels.size() == std::size_t(picture.width) * std::size_t(picture.height);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    using namespace plumet;
    std::span<const std::uint8_t> bytes(data, size);
    if (std::optional<RGBAImage> picture = JPEG2000::decode(bytes, mostPixels)) {
        if (!holdsItsPixels(*picture) ||
            std::uint64_t(picture->width) * std::uint64_t(picture->height) > mostPixels)
            std::abort();
    }

    std::optional<ImageInfo> info = ImageCodec::probe(bytes);
    if (info && (info->orientation < 1 || info->orientation > 8))
        std::abort();
    if (info && std::uint64_t(info->width) * std::uint64_t(info->height) > mostPixels)
        return 0;
    const PictureFlaw flaw = ImageCodec::flaw(bytes);

    constexpr int side = 64;
    std::optional<ImageCodec::Decoded> small = ImageCodec::decodeChecked(bytes, side);
    if (!small)
        return 0;
    // Nothing decodes without a header that reads.
    if (!info || !holdsItsPixels(small->picture) || small->picture.width > side ||
        small->picture.height > side || small->flaw != flaw)
        std::abort();

    std::optional<ImageCodec::Decoded> full = ImageCodec::decodeChecked(bytes);
    if (!full)
        return 0;
    if (!holdsItsPixels(full->picture) || full->picture.width != info->orientedWidth() ||
        full->picture.height != info->orientedHeight() || full->flaw != flaw)
        std::abort();
    return 0;
}
