#include "Export/ExporterSteps.hpp"

#include "Export/ExportError.hpp"
#include "Platform/FileSystem.hpp"
#include "Platform/Graphics/Bitmap.hpp"
#include "Platform/Graphics/PDFWriter.hpp"
#include "Platform/ImageCodec/ImageCodec.hpp"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <thread>

namespace plumet::Exporter {

ExportError cannotWrite(const std::filesystem::path &target, const std::error_code &reason) {
    return ExportError(1, "Cannot write " + target.string() + ": " + reason.message());
}

PDFWriter pdfContext(const std::filesystem::path &file, Size box, const std::string &title) {
    // A folder that cannot be made shows as a file that cannot be created.
    std::error_code ignored;
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path(), ignored);
    FileSystem::removeLeftoverReplacements(file);
    try {
        return PDFWriter::open(file, box, title, "Talewick");
    } catch (const std::system_error &error) {
        throw cannotWrite(file, error.code());
    }
}

void finishPDF(PDFWriter &writer, const std::filesystem::path &file) {
    if (std::error_code error = writer.finish())
        throw cannotWrite(file, error);
}

std::optional<Flattened> flatten(const Bitmap &bitmap) {
    std::optional<std::vector<std::uint8_t>> jpeg =
        bitmap.jpeg(int(std::lround(jpegQuality * 100)));
    if (!jpeg)
        return std::nullopt;
    // Reading the bytes back proves them whole; a small decode reads every
    // coefficient without making the full-size picture again.
    if (!ImageCodec::decode(*jpeg, 64))
        return std::nullopt;
    return Flattened{std::move(*jpeg)};
}

int flattenThreads() {
    unsigned cores = std::thread::hardware_concurrency();
    return int(std::clamp(cores, 1u, 8u));
}

} // namespace plumet::Exporter
