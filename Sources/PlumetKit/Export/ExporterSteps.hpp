#pragma once

// The steps the export kinds share, and the kinds themselves over any way of
// laying a page out (the export entry point hands them a layout engine's).

#include "Base/Geometry.hpp"
#include "Export/ExportError.hpp"
#include "Export/ExportKind.hpp"
#include "Export/ExportResult.hpp"
#include "Layout/PageLayout.hpp"
#include "Model/Book.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace plumet {
class Bitmap;
class PDFWriter;
} // namespace plumet

namespace plumet::Exporter {

inline constexpr double jpegQuality = 0.92;
inline constexpr double homeDPI = 200;
inline constexpr double imagesMaxDPI = 200;

// Lays one page out for the edition being exported.
using PageLayouter = std::function<PageLayout(const Page &)>;

// Runs the export of `kind` with pages laid out by `layout`: checks the
// resolution, then hands over to the kind's writer.
Result exportWith(const Book &book, const std::filesystem::path &root, std::string_view lang,
                  Kind kind, const std::filesystem::path &to, double dpi,
                  const PageLayouter &layout);

// Code 1: "Cannot write ", the target's path, ": " and the reason.
ExportError cannotWrite(const std::filesystem::path &target, const std::error_code &reason);

// Opens the PDF, creating its folder first and removing what killed exports
// of it left beside it; fails with code 1 and the reason, also when
// something other than a regular file (or a symbolic link, which is replaced
// itself) stands at its place.
PDFWriter pdfContext(const std::filesystem::path &file, Size box, const std::string &title);
// Finishes the PDF and puts it in place; fails with code 1 and the reason
// when any part of it could not be written.
void finishPDF(PDFWriter &writer, const std::filesystem::path &file);

// The error of a PNG file that cannot be created (4) or completed (5),
// followed by the system's reason when there is one.
ExportError pngError(int code, const std::filesystem::path &file,
                     const std::error_code &reason = {});

// A bitmap as the PDF carries it: JPEG bytes at the exports' quality, known
// to decode again.
struct Flattened {
    std::vector<std::uint8_t> jpeg;
};
std::optional<Flattened> flatten(const Bitmap &bitmap);

// How many pages to flatten at once: a few threads, so memory stays flat.
int flattenThreads();

Result interior(const Book &book, const PageLayouter &layout, std::string_view lang,
                const std::filesystem::path &file, double dpi, int threads);
Result home(const Book &book, const PageLayouter &layout, std::string_view lang,
            const std::filesystem::path &file, int threads);
Result cover(const Book &book, const std::filesystem::path &root, std::string_view lang,
             const std::filesystem::path &file, double dpi);
Result images(const Book &book, const PageLayouter &layout, std::string_view lang,
              const std::filesystem::path &folder, double dpi, int threads);

} // namespace plumet::Exporter
