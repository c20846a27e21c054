/*
 * Writes a home-print PDF at trim size, without bleed. The page list, the bitmap pool and the
 * writer are shared by three steps that runOrdered drives for each page: prepare lays the page
 * out, work paints its background layer on a pooled bitmap and flattens it to JPEG, and consume
 * adds a PDF page with a white ground, that JPEG and then the text layer drawn on top. finishPDF
 * has to run after the pipeline for the file to be completed.
 */
#include "Base/OrderedPipeline.hpp"
#include "Export/ExportNames.hpp"
#include "Export/ExporterSteps.hpp"
#include "Platform/Graphics/Bitmap.hpp"
#include "Platform/Graphics/BitmapPool.hpp"
#include "Platform/Graphics/PDFWriter.hpp"
#include "Render/PageRenderer.hpp"

#include <cmath>

namespace plumet::Exporter {

static constexpr TextColor white{1, 1, 1, 1};

// Pages at trim size without bleed, flattened at a fixed 200 pixels per inch
// whatever resolution the export was asked for.
Result home(const Book &book, const PageLayouter &layout, std::string_view lang,
            const std::filesystem::path &file, int threads) {
    Size trim = book.trim.pointSize();
    PDFWriter writer = pdfContext(file, trim, book.titleFor(lang));
    std::vector<Page> pages = book.orderedPages();
    // Points are 1/72 in, so k turns points into pixels: a trim 432 pt (6 in) wide gives 200 / 72
    // × 432 = 1200 px.
    double k = homeDPI / 72;
    int width = int(std::lround(k * trim.width));
    int height = int(std::lround(k * trim.height));
    BitmapPool bitmaps(width, height);

    auto prepare = [&](int i) { return layout(pages[std::size_t(i)]); };
    auto work = [&](PageLayout &page) -> std::optional<Flattened> {
        std::optional<BitmapPool::Lease> bitmap = bitmaps.take();
        // With no bitmap the page still gets its white ground and its text, only without the
        // background.
        if (!bitmap)
            return std::nullopt;
        Canvas canvas = (*bitmap)->canvas();
        Rect whole{0, 0, double(width), double(height)};
        PageRenderer::drawOnWhite(page, trim, canvas, whole, PageRenderer::Layer::background,
                                  std::nullopt, false, whole);
        return flatten(**bitmap);
    };
    auto consume = [&](PageLayout &page, std::optional<Flattened> &background) {
        Canvas &canvas = writer.beginPage(trim);
        Rect box{0, 0, trim.width, trim.height};
        canvas.fill(box, white);
        if (background)
            canvas.drawJPEG(std::move(background->jpeg), box);
        PageRenderer::draw(page, trim, canvas, box, PageRenderer::Layer::text, std::nullopt, false);
        writer.endPage();
    };
    runOrdered(int(pages.size()), threads, prepare, work, consume);
    finishPDF(writer, file);

    Result result;
    result.files = {file};
    result.pages = int(book.order.size());
    result.notes.push_back("Trim-size pages without bleed (" + fmtIn(trim.width) + " × " +
                           fmtIn(trim.height) + " in), for a home printer or a local print shop.");
    return result;
}

} // namespace plumet::Exporter
