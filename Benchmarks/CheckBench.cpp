// Speed of the checker and the text-size fitter on a 32-page book in four
// editions over the sample book's real pictures, each page with its own
// picture file, with the pictures' analyses warm (one check runs before the
// timing): a whole check of every edition, and the fitting of the three
// editions that are not the main one. The counter "layouts" is the number of
// page layouts one iteration made.

#include "Check/Checker.hpp"
#include "Check/Fitter.hpp"
#include "Layout/Fonts.hpp"

#include "../Tests/PlumetKit/Layout/SampleBook.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

using namespace plumet;

testing::SampleBook &sample() {
    static testing::SampleBook book({"en", "fr", "xh"});
    return book;
}

// 32 pages cycling through the story pages, each with its own id and its own
// copy of the picture; a fourth edition, Spanish, carries the French text.
const Book &book32() {
    static const Book book = [] {
        Book book = sample().book();
        std::vector<Page> story = book.orderedPages();
        book.languages.push_back("es");
        book.title["en"] = "A Tiny Seed";
        book.order.clear();
        book.pages.clear();
        for (int i = 0; i < 32; ++i) {
            Page page = story[static_cast<std::size_t>(i) % story.size()];
            std::string id(1, 'q');
            id.append(std::to_string(i + 1));
            page.id = std::move(id);
            std::string picture = "images/" + page.id + ".jpg";
            std::filesystem::copy_file(sample().root() / *page.image, sample().root() / picture,
                                       std::filesystem::copy_options::overwrite_existing);
            page.image = picture;
            for (TextBlock &block : page.blocks) {
                if (const std::string *french = block.text.get("fr"))
                    block.text["es"] = *french;
            }
            book.order.push_back(page.id);
            book.pages[page.id] = page;
        }
        Fonts::registerBundled();
        LayoutEngine warm(book, sample().root());
        Checker::check(book, warm);
        return book;
    }();
    return book;
}

void BM_Check32Pages4Editions(benchmark::State &state) {
    const Book &book = book32();
    std::size_t layouts = 0;
    std::size_t issues = 0;
    for (auto _ : state) {
        LayoutEngine engine(book, sample().root());
        CheckReport report = Checker::check(book, engine);
        layouts = report.layouts.size();
        issues = report.issues.size();
        benchmark::DoNotOptimize(report);
    }
    state.counters["layouts"] = static_cast<double>(layouts);
    state.counters["issues"] = static_cast<double>(issues);
}
BENCHMARK(BM_Check32Pages4Editions)->Unit(benchmark::kMillisecond);

// `Fitter::fit` for each edition but the main one, with the layouts counted
// through the same search and inner test that `fit` runs.
void fitEditions(benchmark::State &state, const Book &book) {
    std::size_t layouts = 0;
    std::vector<Fitter::Result> results;
    for (auto _ : state) {
        layouts = 0;
        results.clear();
        for (const char *lang : {"fr", "xh", "es"}) {
            LayoutEngine engine(book, sample().root());
            auto overflowing = [&](double size) {
                layouts += book.orderedPages().size();
                return Fitter::overflowingPages(book, engine, lang, size);
            };
            results.push_back(
                Fitter::search(book.style.size, book.style.minSize, lang, overflowing));
        }
        benchmark::DoNotOptimize(results);
    }
    state.counters["layouts"] = static_cast<double>(layouts);
    for (const Fitter::Result &result : results) {
        state.counters["size_" + result.lang] = result.size;
        state.counters["over_" + result.lang] = static_cast<double>(result.stillOverflowing.size());
    }
}

// The sample texts are long for the bottom zone: most pages are still too
// long at 14 pt, so each edition is laid out once at 18 and twice at 14.
void BM_Fit3EditionsTooLong(benchmark::State &state) { fitEditions(state, book32()); }
BENCHMARK(BM_Fit3EditionsTooLong)->Unit(benchmark::kMillisecond);

// Texts set as boxes and a smallest size of 8 pt: French and Spanish fit
// between 18 and 8 and the binary search runs; two Xhosa pages stay too long.
void BM_Fit3EditionsSearch(benchmark::State &state) {
    static const Book book = [] {
        Book book = book32();
        book.style.minSize = 8;
        for (auto &[id, page] : book.pages) {
            for (TextBlock &block : page.blocks) {
                block.fit = Fit::box;
                block.zone = NRect{0.1, 0.65, 0.8, 0.3};
            }
        }
        return book;
    }();
    fitEditions(state, book);
}
BENCHMARK(BM_Fit3EditionsSearch)->Unit(benchmark::kMillisecond);

// `Fitter::fit` itself, as the fit-sizes command calls it.
void BM_FitterFit3Editions(benchmark::State &state) {
    const Book &book = book32();
    for (auto _ : state) {
        for (const char *lang : {"fr", "xh", "es"}) {
            Fitter::Result result = Fitter::fit(book, sample().root(), lang);
            benchmark::DoNotOptimize(result);
        }
    }
}
BENCHMARK(BM_FitterFit3Editions)->Unit(benchmark::kMillisecond);

// The check's report as text for a long book with a finding on every page
// (a picture-less page each): the findings are ordered by their pages'
// places in the reading order, looked up once each rather than searched
// for, so the time grows with the pages, not with their square.
void BM_ReportTextFindingOnEveryPage(benchmark::State &state) {
    Book book;
    CheckReport report;
    for (std::int64_t n = 1; n <= state.range(0); ++n) {
        std::string id = std::to_string(n).insert(0, 1, 'p');
        book.order.push_back(id);
        book.pages[id] = Page{.id = id};
        report.issues.push_back({.level = Issue::Level::warning,
                                 .code = "no-picture",
                                 .page = id,
                                 .message = "No picture yet."});
    }
    for (auto _ : state) {
        std::string text = report.text(book);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_ReportTextFindingOnEveryPage)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
