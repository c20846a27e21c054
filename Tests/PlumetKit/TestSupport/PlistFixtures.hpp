#pragma once

// Binary property lists made by hand, object by object, for lists no writer
// would make: damaged ones, and ones whose shared objects expand beyond
// bounds.

#include <cstdint>
#include <vector>

namespace plumet::testing {

// A binary list whose objects are given by hand (one-byte references; the
// offsets take two bytes once the objects pass 255 bytes), `top` the index of
// its top object.
inline std::vector<std::uint8_t>
handMadeBinary(const std::vector<std::vector<std::uint8_t>> &objects, std::uint8_t top = 0) {
    std::vector<std::uint8_t> bytes{'b', 'p', 'l', 'i', 's', 't', '0', '0'};
    std::vector<std::size_t> offsets;
    for (const auto &object : objects) {
        offsets.push_back(bytes.size());
        bytes.insert(bytes.end(), object.begin(), object.end());
    }
    std::size_t table = bytes.size();
    std::uint8_t offsetSize = table > 255 ? 2 : 1;
    for (std::size_t offset : offsets) {
        if (offsetSize == 2)
            bytes.push_back(std::uint8_t(offset >> 8));
        bytes.push_back(std::uint8_t(offset));
    }
    std::vector<std::uint8_t> trailer(32, 0);
    trailer[6] = offsetSize;
    trailer[7] = 1;
    trailer[15] = std::uint8_t(objects.size());
    trailer[23] = top;
    trailer[30] = std::uint8_t(table >> 8);
    trailer[31] = std::uint8_t(table);
    bytes.insert(bytes.end(), trailer.begin(), trailer.end());
    return bytes;
}

} // namespace plumet::testing
