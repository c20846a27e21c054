#pragma once

#include "Platform/ImageCodec/Image.hpp"

#include <filesystem>

namespace plumet::PngFile {

enum class Outcome { written, cannotCreate, cannotComplete };

// Writes the picture as an 8-bit RGB PNG file (alpha dropped), replacing a
// file of that name. Creates no folders. A file that could be opened but not
// completed is removed again.
Outcome write(const RGBAImage& image, const std::filesystem::path& file);

} // namespace plumet::PngFile
