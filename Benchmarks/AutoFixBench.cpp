// The automatic fixes of one edition on a 32-page book in which every third
// page's text overflows: growing clouds and splitting pages, with a new
// layout engine per page examined. Picture analyses come from the caches, as
// after a book window has analysed its pictures once.
#include "Commands/CommandRunner.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;

// A book folder under the temporary directory, removed at the end.
struct BookFolder {
    fs::path path;
    BookFolder() {
        std::string pattern = (fs::temp_directory_path() / "plumet-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temporary folder");
        path = pattern;
    }
    ~BookFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

std::string paragraphs(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) {
        text += (text.empty() ? "" : "\n\n") +
                std::string("Wangari pressed tiny seeds into the warm earth, and the rain came. ") +
                "Day after day the little trees grew taller in the sun.";
    }
    return text;
}

plumet::Book thirtyTwoPages(const fs::path &root) {
    const fs::path images = fs::path(PLUMET_EXAMPLES_DIR) / "a-tiny-seed" / "images";
    fs::create_directories(root / "images");
    plumet::Book book;
    for (int n = 1; n <= 32; ++n) {
        std::string picture = n % 12 + 1 < 10 ? "0" : "";
        picture += std::to_string(n % 12 + 1) + ".jpg";
        fs::copy_file(images / picture, root / "images" / picture, fs::copy_options::skip_existing);
        std::string id = (n < 10 ? "p0" : "p") + std::to_string(n);
        plumet::Page page{.id = id,
                          .pageTemplate =
                              n % 2 ? plumet::Template::bottom : plumet::Template::cloud,
                          .image = "images/" + picture};
        plumet::TextBlock block{.id = "text", .zone = *plumet::defaultZone(page.pageTemplate)};
        block.text.insert_or_assign("en", paragraphs(n % 3 == 0 ? 9 : 1));
        page.blocks.push_back(block);
        book.order.push_back(id);
        book.pages.insert_or_assign(id, page);
    }
    return book;
}

void BM_AutofixOn32Pages(benchmark::State &state) {
    BookFolder folder;
    const plumet::Book book = thirtyTwoPages(folder.path);
    // Analyse the pictures once, outside the timing.
    plumet::CommandRunner(book, folder.path).run("autofix en");
    std::size_t pages = 0;
    for (auto _ : state) {
        plumet::CommandRunner runner(book, folder.path);
        runner.run("autofix en");
        pages = runner.book.order.size();
        benchmark::DoNotOptimize(runner.book);
    }
    state.counters["pagesAfter"] = static_cast<double>(pages);
}
BENCHMARK(BM_AutofixOn32Pages)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
