/*
 * Builds the export errors for PNG picture files, and turns the outcome of a direct PNG write into
 * those errors.
 */
#include "Export/Exporter.hpp"
#include "Export/ExporterSteps.hpp"

#include "Platform/ImageCodec/PNGFile.hpp"

namespace plumet::Exporter {

ExportError pngError(int code, const std::filesystem::path &file, const std::error_code &reason) {
    std::string message = code == 4 ? "Cannot create the picture file " + file.string()
                                    : "Cannot finish writing the picture file " + file.string();
    if (reason)
        message += ": " + reason.message();
    // Any code other than 4 becomes 5, which matches the finish-writing message chosen above.
    return ExportError(code == 4 ? 4 : 5, std::move(message));
}

void writePNG(const RGBAImage &image, const std::filesystem::path &file) {
    switch (PNGFile::write(image, file)) {
    case PNGFile::Outcome::written:
        return;
    case PNGFile::Outcome::cannotCreate:
        throw pngError(4, file);
    case PNGFile::Outcome::cannotComplete:
        throw pngError(5, file);
    }
}

} // namespace plumet::Exporter
