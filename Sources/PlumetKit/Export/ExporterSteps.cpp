#include "Export/ExporterSteps.hpp"

#include "Export/ExportError.hpp"
#include "Platform/Graphics/Bitmap.hpp"
#include "Platform/Graphics/PDFWriter.hpp"
#include "Platform/ImageCodec/ImageCodec.hpp"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <thread>

namespace plumet::Exporter {

PDFWriter pdfContext(const std::filesystem::path &file, Size box, const std::string &title) {
    // A folder that cannot be made shows as a file that cannot be created.
    std::error_code ignored;
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path(), ignored);
    std::optional<PDFWriter> writer = PDFWriter::open(file, box, title, "Talewick");
    if (!writer)
        throw ExportError(1, "Cannot write " + file.string());
    return std::move(*writer);
}

void finishPDF(PDFWriter &writer, const std::filesystem::path &file) {
    if (!writer.finish())
        throw ExportError(1, "Cannot write " + file.string());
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
