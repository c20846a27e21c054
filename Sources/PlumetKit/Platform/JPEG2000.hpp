#pragma once

#include "Base/Image.hpp"

#include <cstdint>
#include <optional>
#include <span>

namespace plumet::JPEG2000 {

// Decodes a JPEG 2000 file (JP2 boxes) or bare code stream into opaque
// pixels. One component is gray, three are RGB (YCC converted), four are
// CMYK; a further component is taken as alpha and dropped. Nothing when the
// data is damaged, its components differ in precision, or it would have more
// than `maxPixels` pixels.
std::optional<RGBAImage> decode(std::span<const std::uint8_t> bytes, std::uint64_t maxPixels);

} // namespace plumet::JPEG2000
