// Importing a 32-page picture-book PDF with a 3 MB JPEG picture on every page.
// Goal: the whole import within 2 s without picture analysis.
//
// BM_PDFImportPicturesAndText: the reading steps alone (pictures found and
// written into the book folder, the text of every page read, grouped into
// blocks and its language recognised).
// BM_PDFImport: the whole import, text places included, with the pictures'
// analyses already in memory (an untimed first import computes them; its time
// is the counter first_import_s).
#include "Import/PDFImporter.hpp"
#include "Platform/ImageCodec/CairoImage.hpp"
#include "Platform/ImageCodec/ImageCodec.hpp"
#include "Platform/PDFReader/PDFDocument.hpp"
#include "Platform/PDFReader/PDFTextDocument.hpp"

#include <benchmark/benchmark.h>
#include <cairo-pdf.h>
#include <cairo.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>

namespace fs = std::filesystem;
using namespace plumet;

static constexpr int pageCount = 32;
static constexpr double pageW = 630, pageH = 810;

// A noisy picture whose JPEG file is about 3 MB.
static std::vector<std::uint8_t> threeMegabyteJPEG(RGBAImage &pixels) {
    // A fixed seed gives the same picture, and so the same JPEG size, on every run.
    std::mt19937 random(1);
    // 1500 × 1500 = 2,250,000 pixels of random colour, which JPEG at quality 80 hardly compresses;
    // that is where the size of about 3 MB comes from.
    pixels = RGBAImage{1500, 1500, std::vector<std::uint32_t>(1500 * 1500)};
    for (auto &p : pixels.pixels)
        p = RGBAImage::pack(255, std::uint8_t(random()), std::uint8_t(random()),
                            std::uint8_t(random()));
    return ImageCodec::encodeJPEG(pixels, 80);
}

// Writes book.pdf into `folder`, returns its path and sets `jpegSize` to the encoded picture's
// size before any page's extra byte.
static fs::path makeBookPDF(const fs::path &folder, std::size_t &jpegSize) {
    RGBAImage pixels;
    std::vector<std::uint8_t> jpeg = threeMegabyteJPEG(pixels);
    jpegSize = jpeg.size();
    // All pages' surfaces draw from one shared pixel image; only their attached JPEG bytes differ.
    auto shared = std::make_shared<const RGBAImage>(std::move(pixels));
    fs::path file = folder / "book.pdf";
    cairo_surface_t *pdf = cairo_pdf_surface_create(file.c_str(), pageW, pageH);
    cairo_t *cr = cairo_create(pdf);
    // The surfaces stay alive until the function returns, which is after the PDF surface is
    // destroyed and the file is finished.
    std::vector<CairoSurfacePtr> surfaces;
    for (int k = 1; k <= pageCount; ++k) {
        // Every page gets its own picture file: the bytes differ at the end.
        auto *bytes = new std::vector<std::uint8_t>(jpeg);
        bytes->push_back(std::uint8_t(k));
        surfaces.push_back(makeCairoSurface(shared));
        // With JPEG data attached, cairo's PDF surface can embed these bytes instead of encoding
        // the pixels again; the callback deletes the heap copy when cairo drops it.
        cairo_surface_set_mime_data(
            surfaces.back().get(), CAIRO_MIME_TYPE_JPEG, bytes->data(), bytes->size(),
            [](void *p) { delete static_cast<std::vector<std::uint8_t> *>(p); }, bytes);
        cairo_save(cr);
        // Stretches the 1500-pixel picture over the whole page: 630 / 1500 = 0.42 across, 810 /
        // 1500 = 0.54 down.
        cairo_scale(cr, pageW / 1500, pageH / 1500);
        cairo_set_source_surface(cr, surfaces.back().get(), 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                               CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, 16);
        // Six lines, 22 points apart from y = 560 to y = 670, so that each page's text can group
        // into one block.
        for (int line = 0; line < 6; ++line) {
            cairo_move_to(cr, 72, 560 + 22 * line);
            cairo_show_text(cr, "Once upon a time a small fox lived by the river and sang.");
        }
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    // Destroying the PDF surface writes out the rest of the file.
    cairo_surface_destroy(pdf);
    return file;
}

static void BM_PDFImportPicturesAndText(benchmark::State &state) {
    std::string pattern = (fs::temp_directory_path() / "plumet-bench-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the string itself, which is why the string's own buffer is
    // passed.
    if (!mkdtemp(pattern.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    fs::path folder = pattern;
    std::size_t jpegSize = 0;
    fs::path pdfFile = makeBookPDF(folder, jpegSize);
    fs::path book = folder / "book.twik";

    for (auto _ : state) {
        // Each turn imports into an empty book folder; the removal is kept out of the timing.
        state.PauseTiming();
        fs::remove_all(book);
        state.ResumeTiming();

        auto document = PDFDocument::open(pdfFile);
        auto text = PDFTextDocument::open(pdfFile);
        fs::create_directories(book / "images");
        PDFImporter::PictureIndex index;
        std::vector<std::string> notes;
        std::vector<std::vector<PDFImporter::TextLine>> lines;
        std::size_t groups = 0;
        // The picture side counts pages from 1, the text side from 0, hence `k - 1`.
        for (int k = 1; k <= document->pageCount(); ++k) {
            auto found = PDFImporter::scanPictures(*document, k);
            auto page = document->page(k);
            // A page that cannot be opened gives an empty media box rather than stopping the run.
            PDFRect box = page ? PDFDocument::mediaBox(*page) : PDFRect{};
            benchmark::DoNotOptimize(PDFImporter::picturePage(k, found, box, book, index, notes));
            lines.push_back(PDFImporter::textLines(*text, k - 1));
            groups += PDFImporter::blocks(lines.back()).size();
        }
        benchmark::DoNotOptimize(PDFImporter::recogniseLanguage(lines));
        benchmark::DoNotOptimize(PDFImporter::estimateTextSize(lines));
        // Each page should give exactly one picture and one text block, so both counts must equal
        // 32.
        if (index.size() != std::size_t(pageCount) || groups != std::size_t(pageCount))
            state.SkipWithError("the import did not find every picture and text block");
    }
    state.counters["jpeg_MB"] = double(jpegSize) / 1e6;
    state.counters["pdf_MB"] = double(fs::file_size(pdfFile)) / 1e6;
    fs::remove_all(folder);
}
// Five fixed iterations, as each one reads and writes the whole 32-page book.
BENCHMARK(BM_PDFImportPicturesAndText)->Unit(benchmark::kMillisecond)->Iterations(5);

static void BM_PDFImport(benchmark::State &state) {
    std::string pattern = (fs::temp_directory_path() / "plumet-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    fs::path folder = pattern;
    std::size_t jpegSize = 0;
    fs::path pdfFile = makeBookPDF(folder, jpegSize);
    fs::path book = folder / "book.twik";

    // Timed by hand outside the benchmark loop: this first import also computes the pictures'
    // analyses that later imports find in memory.
    auto start = std::chrono::steady_clock::now();
    auto first = PDFImporter::importPDF(pdfFile, book);
    double firstSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (first.book.order.size() != std::size_t(pageCount))
        state.SkipWithError("the import did not bring every page");

    for (auto _ : state) {
        state.PauseTiming();
        // Removes the previous turn's book so that each import starts from nothing.
        fs::remove_all(book);
        state.ResumeTiming();
        benchmark::DoNotOptimize(PDFImporter::importPDF(pdfFile, book));
    }
    state.counters["first_import_s"] = firstSeconds;
    state.counters["pdf_MB"] = double(fs::file_size(pdfFile)) / 1e6;
    // Deletes the temporary folder, the PDF included, after the counters have read its size.
    fs::remove_all(folder);
}
BENCHMARK(BM_PDFImport)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
