// Speed and memory of the print exports over pages laid out like a real
// book's (a picture covering the bleed, a cloud with a paragraph), and of one
// page drawn for the screen. The pages are laid out here, once, so that the
// figures are the drawing, flattening and writing alone.

#include "Export/ExporterSteps.hpp"
#include "Layout/Fonts.hpp"
#include "Layout/LineFlow.hpp"
#include "Layout/Print.hpp"
#include "Layout/RectMath.hpp"
#include "Platform/Graphics/Bitmap.hpp"
#include "Platform/ImageCodec/ImageCodec.hpp"
#include "Render/PageRenderer.hpp"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

namespace {

using namespace plumet;
namespace fs = std::filesystem;

// The same two sentences are flowed into every page's cloud and serve as the cover's back text.
const char *kParagraph = "Once upon a time a small fox lived at the edge of a quiet green wood. "
                         "Every morning she walked down to the river to watch the water run.";

// A temporary folder for the outputs, removed at exit.
const fs::path &outFolder() {
    // Built once on the first call: mkdtemp replaces the trailing XXXXXX in the string's own
    // buffer with a unique name, which then becomes the folder's path; if no folder can be made,
    // the run aborts, since nothing could be written.
    static fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "plumet-export-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        std::atexit([] { fs::remove_all(outFolder()); });
        return fs::path(pattern);
    }();
    return folder;
}

// Cycles through the sample book's 13 pictures: i = 0 gives "01.jpg", i = 12 gives "13.jpg" and i
// = 13 gives "01.jpg" again.
fs::path examplePicture(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "%02d.jpg", i % 13 + 1);
    return fs::path(PLUMET_EXAMPLES_DIR) / "a-tiny-seed" / "images" / name;
}

// The 32 pages carry no picture or text of their own; what the exporters draw comes only from the
// layouts looked up by page id.
Book book32() {
    Book book;
    book.title["en"] = "A Tiny Seed";
    for (int i = 1; i <= 32; ++i) {
        char id[8];
        // Zero-padded, so the ids run p01 to p32, and "p32" with its terminator fits in the 8
        // bytes.
        std::snprintf(id, sizeof id, "p%02d", i);
        book.pages[id] = Page{.id = id};
        book.order.push_back(id);
    }
    return book;
}

// Builds a page's layout by hand: the picture is placed by Print::imageRect from its size and the
// trim, and the paragraph is flowed at 18 pt between 200 and 40 points above the bottom edge, 80
// points in from each side; on a 612-point page that is 412 to 572 down and 80 to 532 across.
PageLayout layoutFor(const fs::path &picture, Size trim, const std::string &pageID) {
    PageLayout layout;
    layout.pageID = pageID;
    // The oriented width and height are used, so a picture stored turned is placed by the size it
    // is shown at.
    auto info = ImageCodec::probeFile(picture);
    layout.imageURL = picture;
    layout.imageRect = Print::imageRect(
        Size{double(info->orientedWidth()), double(info->orientedHeight())}, trim, std::nullopt);
    LineFlow::Params p;
    p.size = 18;
    auto flow = LineFlow::flow(TextUnits::parse(kParagraph), p,
                               {.top = trim.height - 200, .bottom = trim.height - 40},
                               LineFlow::Band{80, trim.width - 80});
    BlockLayout block;
    block.blockID = "b1";
    block.lines = flow.lines;
    // A cloud is added only when the flow gave lines with bounds; the negative inset grows those
    // bounds by 14 points on every side, and hashing the page id gives each page its own cloud
    // shape.
    if (auto bounds = LineFlow::textBounds(block.lines)) {
        BubbleShape cloud;
        cloud.core = RectMath::insetBy(*bounds, -14, -14);
        cloud.color = RGBColor{1, 0.97f, 0.92f};
        cloud.feather = 12;
        cloud.seed = std::hash<std::string>{}(pageID);
        block.bubble = cloud;
    }
    layout.blocks.push_back(block);
    return layout;
}

// Laid out once; the exporters get them through a look-up.
const std::map<std::string, PageLayout> &layouts(const Book &book) {
    // Filled on the first call from the book given then, after the bundled fonts are registered
    // for the line flow; later calls return the same map whatever book they pass.
    static std::map<std::string, PageLayout> made = [&] {
        Fonts::registerBundled();
        std::map<std::string, PageLayout> all;
        int i = 0;
        for (const std::string &id : book.order)
            all[id] = layoutFor(examplePicture(i++), book.trim.pointSize(), id);
        return all;
    }();
    return made;
}

// The returned function looks pages up with at(), so a page id missing from the map throws.
Exporter::PageLayouter layouter(const Book &book) {
    const auto &all = layouts(book);
    return [&all](const Page &page) { return all.at(page.id); };
}

void reportMemory(benchmark::State &state) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is read as kilobytes here, so dividing by 1024 gives megabytes; it is the whole
    // process's peak, earlier benchmarks included.
    state.counters["peakRSS_MB"] = double(usage.ru_maxrss) / 1024;
    state.counters["threads"] = Exporter::flattenThreads();
    state.counters["cores"] = std::thread::hardware_concurrency();
}

void BM_Interior32PagesAt300dpi(benchmark::State &state) {
    Book book = book32();
    auto layout = layouter(book);
    for (auto _ : state) {
        auto result = Exporter::interior(book, layout, "en", outFolder() / "interior.pdf", 300,
                                         Exporter::flattenThreads());
        benchmark::DoNotOptimize(result);
    }
    // Measured after the loop, so it is the size of the file the last iteration wrote.
    state.counters["MB"] = double(fs::file_size(outFolder() / "interior.pdf")) / 1e6;
    reportMemory(state);
}
BENCHMARK(BM_Interior32PagesAt300dpi)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_CoverAt300dpi(benchmark::State &state) {
    Book book = book32();
    // The cover's picture path is resolved against the sample book's folder passed as root below.
    book.pages["p01"].image = "images/cover.jpg";
    book.cover.backText["en"] = kParagraph;
    fs::path root = fs::path(PLUMET_EXAMPLES_DIR) / "a-tiny-seed";
    for (auto _ : state) {
        auto result = Exporter::cover(book, root, "en", outFolder() / "cover.pdf", 300);
        benchmark::DoNotOptimize(result);
    }
    reportMemory(state);
}
BENCHMARK(BM_CoverAt300dpi)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PagePictures32At200dpi(benchmark::State &state) {
    Book book = book32();
    auto layout = layouter(book);
    for (auto _ : state) {
        auto result = Exporter::images(book, layout, "en", outFolder() / "pages", 200,
                                       Exporter::flattenThreads());
        benchmark::DoNotOptimize(result);
    }
    reportMemory(state);
}
BENCHMARK(BM_PagePictures32At200dpi)->Unit(benchmark::kMillisecond)->Iterations(2);

// One page for the screen at 100 pixels per inch from a picture 3000 pixels wide.
void BM_ScreenPageAt100dpiFrom3000PixelPicture(benchmark::State &state) {
    Fonts::registerBundled();
    fs::path big = outFolder() / "big.jpg";
    // The large picture is made once per process: the first example picture is resized to 3000 by
    // 1500 pixels and saved as a JPEG at quality 92.
    if (!fs::exists(big)) {
        auto source = ImageCodec::decodeFile(examplePicture(0));
        auto scaled = ImageCodec::resize(*source, 3000, 1500);
        auto bytes = ImageCodec::encodeJPEG(scaled, 92);
        std::ofstream(big, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    }
    Size trim{612, 612};
    PageLayout layout = layoutFor(big, trim, "p01");
    // 100 pixels per inch over 72 points per inch: 612 points give 850 pixels a side.
    int side = int(100.0 / 72 * trim.width);
    for (auto _ : state) {
        auto bitmap = Bitmap::create(side, side);
        Canvas canvas = bitmap->canvas();
        PageRenderer::draw(layout, trim, canvas, Rect{0, 0, double(side), double(side)},
                           PageRenderer::Layer::all, 2 * side, true);
        benchmark::DoNotOptimize(bitmap->image());
    }
}
BENCHMARK(BM_ScreenPageAt100dpiFrom3000PixelPicture)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
