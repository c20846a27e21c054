// The property-list readers and the analysis cache over them: the input read
// in place and by the general reader, written back when it reads, and read as
// an analysis cache file.

#include "Analysis/ImageAnalyzer.hpp"
#include "Platform/Plist/Plist.hpp"
#include "Platform/Plist/PlistView.hpp"

#include "FuzzFolder.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::span<const std::uint8_t> bytes(data, size);
    plumet::Plist::readBinaryInPlace(bytes);
    if (auto value = plumet::Plist::read(bytes)) {
        // What was read is written as a list the reader takes back.
        if (!plumet::Plist::read(plumet::Plist::writeBinary(*value)))
            std::abort();
    }
    auto file = plumet::fuzzing::folder() / "analysis.plist";
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(data), std::streamsize(size));
    plumet::ImageAnalyzer::readCache(file);
    return 0;
}
