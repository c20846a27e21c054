#pragma once

#include "Base/Image.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace plumet::PNGFile {

enum class Outcome { written, cannotCreate, cannotComplete };

// The picture as an 8-bit RGB PNG file's bytes (alpha dropped); absent when
// encoding fails.
std::optional<std::vector<std::uint8_t>> encode(const RGBAImage &image);

// Writes PNG bytes made by `encode`, replacing a file of that name. Creates
// no folders. A regular file that could be opened but not completed is
// removed again, so no half-written picture is left behind.
Outcome write(std::span<const std::uint8_t> png, const std::filesystem::path &file);

// Opens the file first, then encodes and writes the picture.
Outcome write(const RGBAImage &image, const std::filesystem::path &file);

} // namespace plumet::PNGFile
