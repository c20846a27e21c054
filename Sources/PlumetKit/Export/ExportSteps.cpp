/*
 * Steps shared by the export kinds: a PDF writer opened and finished, both failing as ExportError
 * 1; a bitmap JPEG-encoded and decoded back into a flattened picture; and the number of threads
 * for flattening.
 */
#include "Export/ExportSteps.hpp"

#include "Export/ExportError.hpp"
#include "Platform/ImageCodec/ImageCodec.hpp"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <thread>

namespace plumet::Exporter {

PdfWriter pdfContext(const std::filesystem::path& file, Size box, const std::string& title) {
    // A folder that cannot be made shows as a file that cannot be created.
    std::error_code ignored;
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path(), ignored);
    std::optional<PdfWriter> writer = PdfWriter::open(file, box, title, "Talewick");
    if (!writer)
        throw ExportError(1, "Cannot write " + file.string());
    return std::move(*writer);
}

void finishPDF(PdfWriter& writer, const std::filesystem::path& file) {
    if (!writer.finish())
        throw ExportError(1, "Cannot write " + file.string());
}

std::optional<std::vector<std::uint8_t>> jpegData(const RGBAImage& image, double quality) {
    // Quality 0…1 becomes a whole percent, e.g. 0.85 gives 85; 0 is raised to 1 so the encoder
    // always gets at least 1.
    int q = int(std::lround(std::clamp(quality, 0.0, 1.0) * 100));
    try {
        return ImageCodec::encodeJPEG(image, std::max(q, 1));
    } catch (const ImageCodecError&) {
        return std::nullopt;
    }
}

std::optional<Flattened> flatten(const Bitmap& bitmap) {
    std::shared_ptr<RGBAImage> image = bitmap.image();
    std::optional<std::vector<std::uint8_t>> jpeg = jpegData(*image, jpegQuality);
    // Drops this function's share of the pixels before the decode.
    image.reset();
    if (!jpeg)
        return std::nullopt;
    // The decoded picture is kept next to the JPEG bytes it came from.
    std::optional<RGBAImage> decoded = ImageCodec::decode(*jpeg);
    if (!decoded)
        return std::nullopt;
    return Flattened{std::move(*jpeg), std::make_shared<const RGBAImage>(std::move(*decoded))};
}

int flattenThreads() {
    unsigned cores = std::thread::hardware_concurrency();
    // `hardware_concurrency` may give 0 when unknown; the clamp makes that 1 and caps large
    // machines at 4.
    return int(std::clamp(cores, 1u, 4u));
}

} // namespace plumet::Exporter
