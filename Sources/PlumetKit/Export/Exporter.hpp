#pragma once

#include "Export/ExportError.hpp"
#include "Export/ExportKind.hpp"
#include "Export/ExportNames.hpp"
#include "Export/ExportResult.hpp"
#include "Platform/ImageCodec/Image.hpp"

#include <filesystem>

namespace plumet::Exporter {

// Writes the picture as a PNG file, replacing a file of that name; creates
// no folders. Fails with code 4 when the file cannot be created and with
// code 5 when it cannot be completed.
void writePNG(const RGBAImage& image, const std::filesystem::path& file);

// The cover's spine width in points: the page count raised to the printer's
// minimum and to an even number, times the thickness of a colour page.
double spineWidth(int pages);

} // namespace plumet::Exporter
