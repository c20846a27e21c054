#pragma once

#include "Base/Image.hpp"
#include "Export/ExportError.hpp"
#include "Export/ExportKind.hpp"
#include "Export/ExportNames.hpp"
#include "Export/ExportResult.hpp"
#include "Model/Book.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

namespace plumet {
class LayoutEngine;
}

namespace plumet::Exporter {

// Writes the edition `lang` of the book as `kind` to `to` (the PDF file, or
// the folder of page pictures). Pages are laid out by a new layout engine
// over the book and its folder `root`. `dpi` is the resolution of the
// flattened backgrounds (interior, cover) or of the page pictures (at most
// 200); the home print always flattens at 200. A PDF replaces only a regular
// file and the page pictures only a folder, whole (a symbolic link at the
// target is replaced itself, never followed), and only once the export is
// complete: a failed or killed export leaves what was there as it was. Fails
// with `ExportError` (code 6 for a resolution that is not a positive number,
// code 1 for a target that is something else) and, for the page pictures'
// folder, with the file system's error.
// (The entry point of every export; `export` itself is a C++ keyword.)
Result exportBook(const Book &book, const std::filesystem::path &root, std::string_view lang,
                  Kind kind, const std::filesystem::path &to, double dpi);

// The whole trimmed page with its text as a picture, `dpi` pixels per inch
// (whole pixels, fractions dropped), laid out at `size` (absent: the
// edition's size). Null when the bitmap cannot be made.
std::shared_ptr<RGBAImage> renderPNG(const Page &page, LayoutEngine &engine, std::string_view lang,
                                     double dpi, std::optional<double> size = std::nullopt);

// The contact sheet of the edition: every page in reading order, rendered
// 300 pixels wide (`renderPNG`) and drawn stretched into a square cell of
// 300 pixels, `columns` cells to a row, 8 pixels between cells and around
// them, on opaque grey 0.85; a page that cannot be rendered leaves its cell
// grey. A book without pages gives a sheet 8 pixels high. Null when the
// sheet cannot be made: no columns, or a size beyond a bitmap's.
std::shared_ptr<RGBAImage> contactSheet(const Book &book, LayoutEngine &engine,
                                        std::string_view lang, long long columns);

// The warnings a render or a sheet of the edition gives (drawn from the
// book in the folder `root`): one for each page, in reading order, whose
// picture may well be there but cannot be looked at, so that it is drawn
// white; only `page` when one is given. An export gives the same among its
// own warnings.
std::vector<std::string> unreadablePictures(const Book &book, const std::filesystem::path &root,
                                            std::string_view lang, const Page *page = nullptr);

// Refuses, with ExportError 7 and before anything is written, a target that
// would replace or fill a file or folder of the book in `root`, wherever it
// is named from (links followed): inside the book's real folder an export
// may go into "exports" or be a new file or folder outside the folders the
// book and its history keep ("pages", ".cache", ".git", ".plumet-history").
// A target named inside the book may not lead out of it through a link
// ("exports" linked elsewhere). `exportBook` checks its target; callers that
// write pictures with `writePNG` check theirs.
void checkTarget(const std::filesystem::path &root, const std::filesystem::path &to);

// Writes the picture as a PNG file, replacing a file of that name; creates
// no folders. Fails with code 4 when the file cannot be created and with
// code 5 when it cannot be completed.
void writePNG(const RGBAImage &image, const std::filesystem::path &file);

// The cover's spine width in points: the page count raised to the printer's
// minimum and to an even number, times the thickness of a colour page.
double spineWidth(int pages);

} // namespace plumet::Exporter
