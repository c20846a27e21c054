#include "Base/OrderedPipeline.hpp"
#include "Export/ExportError.hpp"
#include "Export/ExporterSteps.hpp"
#include "Platform/Graphics/Bitmap.hpp"
#include "Platform/Graphics/BitmapPool.hpp"
#include "Platform/ImageCodec/ImageCodec.hpp"
#include "Platform/ImageCodec/PNGFile.hpp"
#include "Render/PageRenderer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace plumet::Exporter {

namespace {
struct PagePicture {
    bool drawn = false;                           // false: no bitmap, the page is skipped
    std::optional<std::vector<std::uint8_t>> png; // absent: it could not be encoded
};
} // namespace

// One PNG file per page, "page-01.png" on, numbered by the page's position
// even when an earlier page could not be made.
Result images(const Book &book, const PageLayouter &layout, std::string_view /*lang*/,
              const std::filesystem::path &folder, double dpi, int threads) {
    std::filesystem::create_directories(folder); // the file system's own error when it fails
    Size trim = book.trim.pointSize();
    std::vector<Page> pages = book.orderedPages();
    int width = int(dpi / 72 * trim.width);
    int height = int(dpi / 72 * trim.height);
    BitmapPool bitmaps(width, height);

    auto prepare = [&](int i) { return layout(pages[std::size_t(i)]); };
    auto work = [&](PageLayout &page) -> PagePicture {
        std::optional<BitmapPool::Lease> bitmap = bitmaps.take();
        if (!bitmap)
            return {};
        Canvas canvas = (*bitmap)->canvas();
        Rect whole{0, 0, double(width), double(height)};
        PageRenderer::drawOnWhite(page, trim, canvas, whole, PageRenderer::Layer::all,
                                  2 * std::max(width, height), true, whole);
        try {
            return {true, ImageCodec::encodeOpaquePNG(*(*bitmap)->image())};
        } catch (const ImageCodecError &) {
            return {true, std::nullopt};
        }
    };
    Result result;
    int position = 0;
    auto consume = [&](PageLayout &, PagePicture &picture) {
        ++position;
        if (!picture.drawn)
            return;
        char name[32];
        std::snprintf(name, sizeof name, "page-%02d.png", position);
        std::filesystem::path file = folder / name;
        PNGFile::Outcome outcome =
            picture.png ? PNGFile::write(*picture.png, file) : PNGFile::Outcome::cannotComplete;
        switch (outcome) {
        case PNGFile::Outcome::written:
            break;
        case PNGFile::Outcome::cannotCreate:
            throw pngError(4, file);
        case PNGFile::Outcome::cannotComplete:
            throw pngError(5, file);
        }
        result.files.push_back(file);
    };
    runOrdered(int(pages.size()), threads, prepare, work, consume);

    result.pages = int(result.files.size());
    result.notes.push_back(std::to_string(result.files.size()) + " PNG files at " +
                           std::to_string(int(dpi)) + " ppi.");
    return result;
}

} // namespace plumet::Exporter
