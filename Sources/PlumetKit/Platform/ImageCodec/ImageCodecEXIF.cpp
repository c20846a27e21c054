/*
 * Reads the orientation tag out of an EXIF block with libexif; the JPEG, PNG and WebP header
 * probes call it. A block that cannot be read gives 1, the upright orientation, and so does a tag
 * that is missing, is not a SHORT, or lies outside 1 to 8.
 */
#include "Platform/ImageCodec/ImageCodecParts.hpp"

#include <libexif/exif-data.h>

#include <cstring>
#include <memory>

namespace plumet::ImageCodec::detail {

namespace {
struct ExifDataDeleter {
    void operator()(ExifData *data) const { exif_data_unref(data); }
};
using ExifDataPtr = std::unique_ptr<ExifData, ExifDataDeleter>;
} // namespace

int exifOrientation(std::span<const std::uint8_t> exif) {
    static constexpr std::uint8_t header[] = {'E', 'x', 'i', 'f', 0, 0};
    std::vector<std::uint8_t> block;
    // The block is handed to libexif with the six-byte "Exif\0\0" header in front, whether or not
    // it arrived with one.
    if (exif.size() < sizeof header || std::memcmp(exif.data(), header, sizeof header) != 0)
        block.assign(header, header + sizeof header);
    block.insert(block.end(), exif.begin(), exif.end());
    // libexif takes the length as an unsigned int, so a longer block is not passed on.
    if (block.size() > 0xFFFFFFFFu)
        return 1;

    ExifDataPtr data(exif_data_new());
    if (!data)
        return 1;
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(data.get(), block.data(), unsigned(block.size()));
    ExifEntry *entry = exif_data_get_entry(data.get(), EXIF_TAG_ORIENTATION);
    if (!entry || !entry->data || entry->format != EXIF_FORMAT_SHORT || entry->components < 1 ||
        entry->size < 2)
        return 1;
    // Read in the byte order that the block's own TIFF header declares.
    int value = exif_get_short(entry->data, exif_data_get_byte_order(data.get()));
    return value >= 1 && value <= 8 ? value : 1;
}

} // namespace plumet::ImageCodec::detail
