#pragma once

// Cache files of picture analyses made by hand from the format's table, as
// an earlier build or another program leaves them in a book folder.

#include "Analysis/ImageAnalysis.hpp"
#include "Platform/Hash.hpp"
#include "Platform/Plist/Plist.hpp"

#include "Support/PictureFixtures.hpp"

#include <bit>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace plumet::testing {

// A cache file's dictionary as the format's table lays it out, made by hand:
// a 16 × 12 grid of one value per grid, a picture of 640 × 480 pixels and
// one word. No picture of the tests analyses to it (their grids have 256
// cells a side), so an analysis that equals it was read, not computed.
inline PlistValue::Dict tableDictionary() {
    auto reals = [](float value) {
        PlistValue::Data data;
        auto bits = std::bit_cast<std::uint32_t>(value);
        for (int cell = 0; cell < 16 * 12; ++cell)
            for (int shift : {0, 8, 16, 24}) // little-endian
                data.push_back(std::uint8_t(bits >> shift));
        return data;
    };
    PlistValue::Data light(16 * 12, 0);
    light[5] = 1;
    return {{"cols", 16},
            {"rows", 12},
            {"pw", 640},
            {"ph", 480},
            {"lum", reals(0.25f)},
            {"busy", reals(0.03125f)},
            {"light", light},
            {"subject", reals(0.5f)},
            {"r", reals(0.75f)},
            {"g", reals(0.375f)},
            {"b", reals(0.125f)},
            {"words",
             PlistValue::Array{PlistValue::Dict{
                 {"t", "Zebra crossing"}, {"box", PlistValue::Array{0.125, 0.25, 0.5, 0.0625}}}}}};
}

// The analysis that dictionary holds, as the table reads.
inline ImageAnalysis tableAnalysis() {
    ImageAnalysis a;
    a.cols = 16;
    a.rows = 12;
    a.pixelWidth = 640;
    a.pixelHeight = 480;
    const std::size_t n = 16 * 12;
    a.lum = std::vector<float>(n, 0.25f);
    a.busy = std::vector<float>(n, 0.03125f);
    std::vector<std::uint8_t> light(n, 0);
    light[5] = 1;
    a.light = std::move(light);
    a.subject = std::vector<float>(n, 0.5f);
    a.r = std::vector<float>(n, 0.75f);
    a.g = std::vector<float>(n, 0.375f);
    a.b = std::vector<float>(n, 0.125f);
    a.words = {{"Zebra crossing", NRect{0.125, 0.25, 0.5, 0.0625}}};
    return a;
}

// The cache file of a picture's bytes, named as the format names it: the
// first 12 bytes of their SHA-256 in lower-case hexadecimal, "-v", the
// version and ".plist", in "analysis" under the cache folder.
inline std::filesystem::path tableFile(const std::filesystem::path &cacheDir,
                                       const std::vector<std::uint8_t> &bytes,
                                       const std::string &version) {
    auto digest = Hash::sha256({reinterpret_cast<const char *>(bytes.data()), bytes.size()});
    return cacheDir / "analysis" / (Hash::hex(digest).substr(0, 24) + "-v" + version + ".plist");
}

inline void writeTableFile(const std::filesystem::path &file) {
    std::filesystem::create_directories(file.parent_path());
    writeBytes(file, Plist::writeBinary(tableDictionary()));
}

} // namespace plumet::testing
