#pragma once

// Binary property lists made by hand, object by object, for lists no writer
// would make: damaged ones, and ones whose shared objects expand beyond
// bounds.

#include <cstdint>
#include <vector>

namespace plumet::testing {

// A binary list whose objects are given by hand (one-byte offsets and
// references), `top` the index of its top object.
inline std::vector<std::uint8_t>
handMadeBinary(const std::vector<std::vector<std::uint8_t>> &objects, std::uint8_t top = 0) {
    std::vector<std::uint8_t> bytes{'b', 'p', 'l', 'i', 's', 't', '0', '0'};
    std::vector<std::uint8_t> offsets;
    for (const auto &object : objects) {
        offsets.push_back(std::uint8_t(bytes.size()));
        bytes.insert(bytes.end(), object.begin(), object.end());
    }
    std::uint8_t table = std::uint8_t(bytes.size());
    bytes.insert(bytes.end(), offsets.begin(), offsets.end());
    std::vector<std::uint8_t> trailer(32, 0);
    trailer[6] = 1;
    trailer[7] = 1;
    trailer[15] = std::uint8_t(objects.size());
    trailer[23] = top;
    trailer[31] = table;
    bytes.insert(bytes.end(), trailer.begin(), trailer.end());
    return bytes;
}

} // namespace plumet::testing
