// Speed of the layout engine over the sample book's pictures, with their
// analyses in memory (the first layout of each picture happens before the
// timing): one page with two blocks, one of them a cloud; a 32-page edition
// at one size; and the capacity of a block.

#include "Layout/LayoutEngine.hpp"

#include "../Tests/PlumetKit/Layout/SampleBook.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace plumet;

testing::SampleBook &sample() {
    static testing::SampleBook book;
    return book;
}

// The twilight page with a second block in a cloud at the top.
Page twoBlockPage() {
    Page page = sample().page(3);
    TextBlock cloud{.id = "text2", .fit = Fit::bubble, .zone = {0.07, 0.06, 0.86, 0.30}};
    cloud.text["en"] = "The owl watched her from its branch. Soon the stars came out.";
    page.blocks.push_back(cloud);
    return page;
}

// 32 pages cycling through the story pages, each its own page id.
Book edition32() {
    Book book = sample().book();
    std::vector<Page> story = book.orderedPages();
    book.order.clear();
    book.pages.clear();
    for (int i = 0; i < 32; ++i) {
        Page page = story[static_cast<std::size_t>(i) % story.size()];
        page.id = std::to_string(i + 1).insert(0, 1, 'q');
        book.order.push_back(page.id);
        book.pages[page.id] = page;
    }
    return book;
}

void BM_PageTwoBlocksOneCloud(benchmark::State &state) {
    LayoutEngine engine(sample().book(), sample().root());
    Page page = twoBlockPage();
    engine.layout(page, "en");
    for (auto _ : state) {
        PageLayout layout = engine.layout(page, "en");
        benchmark::DoNotOptimize(layout);
    }
}
BENCHMARK(BM_PageTwoBlocksOneCloud)->Unit(benchmark::kMillisecond);

void BM_Edition32Pages(benchmark::State &state) {
    Book book = edition32();
    std::vector<Page> pages = book.orderedPages();
    LayoutEngine engine(book, sample().root());
    for (const Page &page : pages)
        engine.layout(page, "en", 18);
    for (auto _ : state) {
        for (const Page &page : pages) {
            PageLayout layout = engine.layout(page, "en", 18);
            benchmark::DoNotOptimize(layout);
        }
    }
}
BENCHMARK(BM_Edition32Pages)->Unit(benchmark::kMillisecond);

// The same with a new engine every time, as a check run makes one: the
// analyses come from the analyser's memory, the rasters are built again.
void BM_Edition32PagesNewEngine(benchmark::State &state) {
    Book book = edition32();
    std::vector<Page> pages = book.orderedPages();
    LayoutEngine(book, sample().root()).layout(pages.front(), "en", 18);
    for (const Page &page : pages)
        LayoutEngine(book, sample().root()).layout(page, "en", 18);
    for (auto _ : state) {
        LayoutEngine engine(book, sample().root());
        for (const Page &page : pages) {
            PageLayout layout = engine.layout(page, "en", 18);
            benchmark::DoNotOptimize(layout);
        }
    }
}
BENCHMARK(BM_Edition32PagesNewEngine)->Unit(benchmark::kMillisecond);

void BM_Capacity(benchmark::State &state) {
    LayoutEngine engine(sample().book(), sample().root());
    Page page = sample().page(3);
    engine.layout(page, "en");
    int characters = 0;
    for (auto _ : state) {
        characters = engine.capacity(page, page.blocks.front(), "en");
        benchmark::DoNotOptimize(characters);
    }
    state.counters["characters"] = characters;
}
BENCHMARK(BM_Capacity)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
