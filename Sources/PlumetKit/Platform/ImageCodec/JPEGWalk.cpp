#include "Platform/ImageCodec/JPEGWalk.hpp"

#include <array>
#include <bitset>
#include <cstddef>
#include <cstring>

namespace plumet::JPEGWalk {

namespace {

// The coefficients of one 8 × 8 block: bit k for coefficient k.
constexpr std::uint64_t everyCoefficient = ~std::uint64_t(0);

// What the frame and scan headers met so far tell of the picture.
struct Picture {
    int frames = 0;
    // Coded as the decoder reads it: by blocks of coefficients (DCT),
    // sequential or progressive, with Huffman or arithmetic coding.
    bool dct = false;
    bool progressive = false;
    // Huffman-coded: a decoder of this coding warns when a scan's data runs
    // short.
    bool huffman = false;
    // Components by their identifiers, and the coefficients of each whose
    // last bits a scan sends.
    std::bitset<256> components;
    std::array<std::uint64_t, 256> sent{};

    // Whether its scans send every coefficient of every component of one
    // picture down to its last bit. Only then is it the whole picture: a
    // scan left out leaves a component grey, or a band of detail or the
    // low bits of a progressive picture missing, and a decoder that meets
    // the end marker between two scans says nothing of it.
    bool sendsWholePicture() const {
        if (frames != 1 || !dct || components.none())
            return false;
        for (std::size_t id = 0; id < components.size(); ++id)
            if (components[id] && sent[id] != everyCoefficient)
                return false;
        return true;
    }
};

} // namespace

int readBigEndian16(const std::uint8_t *p) { return p[0] << 8 | p[1]; }

bool isStartOfFrame(std::uint8_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// A frame header: its coding and components. Sequential and progressive
// DCT are 0xC0 to 0xC2 with Huffman coding and 0xC9 and 0xCA with
// arithmetic coding; the decoder reads no other.
static void readFrame(std::uint8_t marker, std::span<const std::uint8_t> payload,
                      Picture &picture) {
    ++picture.frames;
    picture.huffman = marker <= 0xC2;
    picture.dct = picture.huffman || marker == 0xC9 || marker == 0xCA;
    picture.progressive = marker == 0xC2 || marker == 0xCA;
    if (payload.size() < 6)
        return;
    std::size_t count = payload[5];
    for (std::size_t i = 0; i < count && 6 + 3 * i < payload.size(); ++i)
        picture.components.set(payload[6 + 3 * i]);
}

// A scan header: the coefficients it sends the last bits of. A sequential
// scan sends the whole of each of its components; a progressive one the
// band from Ss to Se, to the last bit when its Al is 0.
static void readScan(std::span<const std::uint8_t> payload, Picture &picture) {
    if (payload.empty() || picture.frames == 0)
        return;
    std::size_t count = payload[0];
    std::size_t bands = 1 + 2 * count;
    if (payload.size() < bands + 3)
        return;
    std::uint64_t band = everyCoefficient;
    if (picture.progressive) {
        int first = payload[bands];
        int last = payload[bands + 1];
        int lowBit = payload[bands + 2] & 0x0F;
        if (lowBit != 0 || first > last || last > 63)
            return;
        band = (last == 63 ? everyCoefficient : (std::uint64_t(1) << (last + 1)) - 1) &
               ~((std::uint64_t(1) << first) - 1);
    }
    for (std::size_t i = 0; i < count; ++i)
        picture.sent[payload[1 + 2 * i]] |= band;
}

Ending ending(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 2 || bytes[0] != 0xFF || bytes[1] != 0xD8)
        return Ending::cut;
    Picture picture;
    std::size_t pos = 2;
    while (pos < bytes.size()) {
        const auto *found = static_cast<const std::uint8_t *>(
            std::memchr(bytes.data() + pos, 0xFF, bytes.size() - pos));
        if (!found)
            break;
        pos = std::size_t(found - bytes.data());
        while (pos < bytes.size() && bytes[pos] == 0xFF)
            ++pos;
        if (pos >= bytes.size())
            break;
        std::uint8_t marker = bytes[pos++];
        if (marker == 0xD9)
            return picture.sendsWholePicture() ? Ending::endMarker : Ending::cut;
        if (marker == 0x00 || marker == 0x01 || marker == 0xD8 ||
            (marker >= 0xD0 && marker <= 0xD7))
            continue;
        // A segment whose length or body is cut off sends nothing whole.
        if (pos + 2 > bytes.size())
            return Ending::cut;
        std::size_t length = std::size_t(readBigEndian16(&bytes[pos]));
        if (length < 2 || pos + length > bytes.size())
            return Ending::cut;
        std::span<const std::uint8_t> payload = bytes.subspan(pos + 2, length - 2);
        if (isStartOfFrame(marker))
            readFrame(marker, payload, picture);
        else if (marker == 0xDA)
            readScan(payload, picture);
        pos += length;
    }
    return picture.sendsWholePicture() && picture.huffman ? Ending::scansComplete : Ending::cut;
}

} // namespace plumet::JPEGWalk
