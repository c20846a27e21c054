#pragma once

#include <cstdint>
#include <span>

// A walk over a JPEG stream's markers, without decoding: how the stream ends.
// A file whose last bytes are gone is told apart from one that lacks only
// its two-byte end marker, which some writers leave out and which costs the
// picture nothing.
namespace plumet::JPEGWalk {

enum class Ending {
    // The stream reaches its end marker after scans that send every
    // coefficient of every component of its one picture down to its last
    // bit. That says nothing of whether the last scan's data is whole: a
    // stream cut off inside that scan and then closed with an end marker
    // reaches one too, and only the decoder can tell.
    endMarker,
    // It has no end marker, but its scans send the whole picture as above,
    // in a coding the decoder reports a short scan of: whether the last
    // scan's data is whole only the decoder can tell.
    scansComplete,
    // It ends inside a segment, or its scans stop before every coefficient
    // of every component is sent to its last bit (a progressive picture cut
    // between two scans, end marker or not: its decoder shows a blur and
    // says nothing), or it has no end marker in a coding the decoder reads
    // on past the end without a word (arithmetic coding, more than one
    // frame): part of the picture is missing.
    cut,
};

// Segments are stepped over by their lengths (an EXIF thumbnail holds an
// end marker of its own), and a scan's coded data is read for markers:
// there a 0xFF byte is followed by 0x00 or a restart marker unless a marker
// begins.
Ending ending(std::span<const std::uint8_t> bytes);

// Whether a marker begins a frame header (0xC4, 0xC8 and 0xCC, among them,
// do not).
bool isStartOfFrame(std::uint8_t marker);

// A two-byte number of a marker segment (a length, a picture's side), most
// significant byte first.
int readBigEndian16(const std::uint8_t *p);

} // namespace plumet::JPEGWalk
