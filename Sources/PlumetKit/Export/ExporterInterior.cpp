/*
 * Writes the print interior PDF. Each page's media box is the trim plus bleed on one outer side
 * and on the top and bottom. The trim sits flush left or is shifted by the bleed, depending on the
 * page's index. prepare lays out the real pages and leaves padding pages without a layout; work
 * flattens the background layer into a JPEG, bleed included; consume fills the page white, lays
 * that JPEG over the whole box and draws the text layer inside the trim. The page count is settled
 * before runOrdered, so padding pages pass through the same pipeline.
 */
#include "Base/OrderedPipeline.hpp"
#include "Export/ExportNames.hpp"
#include "Export/ExporterSteps.hpp"
#include "Layout/Print.hpp"
#include "Platform/Graphics/Bitmap.hpp"
#include "Platform/Graphics/BitmapPool.hpp"
#include "Platform/Graphics/PDFWriter.hpp"
#include "Render/PageRenderer.hpp"

#include <algorithm>
#include <cmath>

namespace plumet::Exporter {

static constexpr TextColor white{1, 1, 1, 1};

namespace {
struct InteriorPage {
    std::optional<PageLayout> layout; // absent for an added blank page
    double trimX = 0;                 // where the trim starts inside the media box
};
} // namespace

// Pages with bleed on the outer side only: the right on even positions (a
// recto when the book opens), the left on odd ones; blank pages up to the
// printer's minimum and an even count.
Result interior(const Book &book, const PageLayouter &layout, std::string_view lang,
                const std::filesystem::path &file, double dpi, int threads) {
    const double bleed = Print::bleed;
    Size trim = book.trim.pointSize();
    Size box{trim.width + bleed, trim.height + 2 * bleed};
    PDFWriter writer = pdfContext(file, box, book.titleFor(lang));

    std::vector<Page> pages = book.orderedPages();
    // Padding example: a 25-page book, when Print::minPages is lower, becomes 26 pages. A shorter
    // book is raised to minPages and then to an even count.
    int count = std::max(int(pages.size()), Print::minPages);
    if (count % 2 == 1)
        ++count;
    double k = dpi / 72;
    int width = int(std::lround(k * box.width));
    int height = int(std::lround(k * box.height));
    BitmapPool bitmaps(width, height);

    auto prepare = [&](int i) {
        InteriorPage page;
        // Index 0 is the first recto, so a trim at x = 0 leaves the bleed strip on the right. Odd
        // indexes shift the trim right by the bleed, which puts the strip on the left.
        page.trimX = i % 2 == 0 ? 0 : bleed;
        if (std::size_t(i) < pages.size())
            page.layout = layout(pages[std::size_t(i)]);
        return page;
    };
    auto work = [&](InteriorPage &page) -> std::optional<Flattened> {
        if (!page.layout)
            return std::nullopt;
        std::optional<BitmapPool::Lease> bitmap = bitmaps.take();
        if (!bitmap)
            return std::nullopt;
        Canvas canvas = (*bitmap)->canvas();
        Rect dest{k * page.trimX, k * bleed, k * trim.width, k * trim.height};
        PageRenderer::drawOnWhite(*page.layout, trim, canvas, dest, PageRenderer::Layer::background,
                                  std::nullopt, false, Rect{0, 0, double(width), double(height)});
        return flatten(**bitmap);
    };
    auto consume = [&](InteriorPage &page, std::optional<Flattened> &background) {
        Canvas &canvas = writer.beginPage(box);
        canvas.fill(Rect{0, 0, box.width, box.height}, white);
        // Blank padding pages stay plain white. A real page whose background could not be
        // flattened still gets its text.
        if (page.layout) {
            if (background)
                canvas.drawJPEG(std::move(background->jpeg), Rect{0, 0, box.width, box.height});
            Rect dest{page.trimX, bleed, trim.width, trim.height};
            PageRenderer::draw(*page.layout, trim, canvas, dest, PageRenderer::Layer::text,
                               std::nullopt, false);
        }
        writer.endPage();
    };
    runOrdered(count, threads, prepare, work, consume);
    finishPDF(writer, file);

    Result result;
    result.files = {file};
    result.pages = count;
    result.blankAdded = count - int(pages.size());
    result.notes.push_back("Page size " + fmtIn(box.width) + " × " + fmtIn(box.height) +
                           " in (trim " + fmtIn(trim.width) + " × " + fmtIn(trim.height) +
                           " in + bleed). Upload as the paperback manuscript with \"Bleed\" "
                           "selected.");
    if (result.blankAdded > 0)
        result.notes.push_back("Added " + std::to_string(result.blankAdded) +
                               " blank page(s) at the end (KDP needs at least " +
                               std::to_string(Print::minPages) + " pages and an even count).");
    return result;
}

} // namespace plumet::Exporter
