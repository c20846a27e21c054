// The walk over a JPEG stream's markers that tells how the stream ends and
// whether its scans send the whole picture. One that reaches its end marker
// after such scans reaches it whatever follows; one whose scans are all
// there without an end marker ends at the end marker the decoder is given
// after its bytes.

#include "Platform/ImageCodec/JPEGWalk.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    using plumet::JPEGWalk::Ending;
    std::vector<std::uint8_t> bytes(data, data + size);
    const Ending ending = plumet::JPEGWalk::ending(bytes);
    if (ending == Ending::endMarker) {
        // Bytes after the end: a stray start of a scan, as a second picture.
        bytes.insert(bytes.end(), {0x12, 0xFF, 0xDA, 0x00, 0x01});
        if (plumet::JPEGWalk::ending(bytes) != Ending::endMarker)
            std::abort();
    } else if (ending == Ending::scansComplete) {
        bytes.insert(bytes.end(), {0xFF, 0xD9});
        if (plumet::JPEGWalk::ending(bytes) != Ending::endMarker)
            std::abort();
    }
    return 0;
}
