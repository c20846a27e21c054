#pragma once

#include "Base/Image.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace plumet::PNGFile {

enum class Outcome { written, cannotCreate, cannotComplete };

// Writes PNG bytes, replacing a file of that name once they are all written
// (`FileSystem::ReplacementFile`, links followed, a device written directly).
// Creates no folders. Until then, and when the picture cannot be completed,
// an earlier file of that name stays as it was: no half-written picture is
// ever left behind.
Outcome write(std::span<const std::uint8_t> png, const std::filesystem::path &file);

// Opens the file first, then writes the picture as
// `ImageCodec::encodeOpaquePNG` makes it; a picture that cannot be encoded
// cannot be completed.
Outcome write(const RGBAImage &image, const std::filesystem::path &file);

} // namespace plumet::PNGFile
