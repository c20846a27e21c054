#pragma once

#include "Base/PictureFlaw.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace plumet::ImageCodec::detail {

// libjpeg's decompressor over a stream in memory, held for one decode. It
// is read through libjpeg's own interface, not TurboJPEG's, for the one
// thing only that interface tells: which warnings the decoder gave. Its
// warning that a scan's data ran out before all of its blocks were read,
// at the end of the stream, is the decoder's own word that part of the
// picture is missing, whatever follows the data; its warnings of a bad
// code, or of a scan's data cut short by the next scan, say that the data
// is damaged; its other warnings lose nothing.
//
// A stream that runs out without an end marker is given one, without a
// warning: a picture whose every scan is whole then decodes as the whole
// picture it is, and one whose last scan is short is told by that scan.
//
// Each step answers false when libjpeg gives up on the stream; the object
// is then only good for being dropped.
class JPEGDecompressor {
  public:
    explicit JPEGDecompressor(std::span<const std::uint8_t> bytes);
    ~JPEGDecompressor();
    JPEGDecompressor(const JPEGDecompressor &) = delete;
    JPEGDecompressor &operator=(const JPEGDecompressor &) = delete;

    // Reads the stream's header, up to its first scan.
    bool readHeader();
    // The size as the header gives it, and whether the picture is stored
    // as ink (CMYK or YCCK) rather than as light.
    int width() const;
    int height() const;
    bool storedAsInk() const;

    // Chooses the size to decode at, `eighths` / 8 of the stored size (1 to
    // 8), and the pixels: native-endian 0xAARRGGBB words, or for a picture
    // stored as ink, four bytes of ink per pixel as stored (inverted, as
    // Adobe writes them). Gives the size the pixels will have.
    bool chooseOutput(int eighths, int &outWidth, int &outHeight);
    // Decodes every row into `target`, `stride` bytes from one row to the
    // next, and reads the stream on to its end marker.
    bool readPixels(std::uint8_t *target, std::size_t stride);

    // What the decoder's warnings tell of the picture it gave: whether the
    // data ended before the picture did, or is damaged.
    PictureFlaw flaw() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace plumet::ImageCodec::detail
