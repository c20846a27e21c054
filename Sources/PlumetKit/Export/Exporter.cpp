#include "Export/Exporter.hpp"
#include "Export/ExportSteps.hpp"

#include <algorithm>
#include <cmath>

namespace plumet::Exporter {

Result exportWith(const Book& book, const std::filesystem::path& root, std::string_view lang,
                  Kind kind, const std::filesystem::path& to, double dpi,
                  const PageLayouter& layout) {
    // Zero, negative or not-a-number resolutions would make empty pictures
    // and a "successful" export of nothing.
    if (!(dpi > 0) || !std::isfinite(dpi))
        throw ExportError(6, "The resolution must be a positive number of pixels per inch.");
    int threads = flattenThreads();
    switch (kind) {
    case Kind::amazonInterior:
        return interior(book, layout, lang, to, dpi, threads);
    case Kind::amazonCover:
        return cover(book, root, lang, to, dpi);
    case Kind::home:
        return home(book, layout, lang, to, threads);
    case Kind::images:
        return images(book, layout, lang, to, std::min(dpi, imagesMaxDPI), threads);
    }
    return {};
}

} // namespace plumet::Exporter
