// Loading and saving a generated 40-page book with three editions: the road
// every command and every window takes when it opens or commits a book.
// Goals: load within 15 ms; saving the unchanged book within 10 ms, writing
// no file.
#include "Model/Book.hpp"
#include "Storage/BookIO.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace plumet;

// Builds the same book on every call: 40 pages, of which those with i divisible by 3 (0, 3, …, 39,
// so 14 pages) use the cloud template and the other 26 the bottom one, each with one automatically
// fitted text block in all three editions; the back text has no Xhosa entry.
static Book generatedBook() {
    Book book;
    book.languages = {"en", "fr", "xh"};
    book.title = {{"en", "A Tiny Seed"}, {"fr", "Une petite graine"}, {"xh", "Ukhozo lwembewu"}};
    book.sizes = {{"en", 18}, {"fr", 17.5}, {"xh", 16}};
    book.cover.backText = {{"en", "A story about trees.\nAnd a girl."}, {"fr", "Une histoire."}};
    book.artStyle = "Warm gouache with soft edges.";
    book.characters = {CharacterSpec{.id = "wangari",
                                     .names = {{"en", "Wangari"}, {"fr", "Wangari"}},
                                     .look = "A girl with short hair and a red dress."}};
    for (int i = 0; i < 40; ++i) {
        std::string id = book.newPageID();
        Page page{.id = id,
                  .pageTemplate = i % 3 ? Template::bottom : Template::cloud,
                  .image = "images/" + id + ".jpg"};
        page.picture = "Wangari walks through the fields at sunset, page " + std::to_string(i);
        TextBlock block{.id = "text1", .fit = Fit::automatic, .zone = {0.07, 0.63, 0.86, 0.31}};
        block.text = {
            {"en", "In a village on the slopes of Mount Kenya, a little girl worked in the "
                   "fields.\n\nHer name was Wangari."},
            {"fr", "Dans un village sur les flancs du Mont Kenya, une petite fille travaillait "
                   "dans les champs.\n\nSon nom \u00E9tait Wangari."},
            {"xh", "Kwilali esemathambekeni eNtaba yaseKenya, intombazana encinane "
                   "yayisebenza emasimini."}};
        page.blocks.push_back(block);
        book.order.push_back(id);
        book.pages[id] = page;
    }
    return book;
}

namespace {

// Makes a unique folder under the temporary directory (mkdtemp fills in the XXXXXX of the writable
// pattern in place), aborts the run if that fails, and saves a freshly generated book there; the
// destructor removes the whole tree.
class BookFolder {
  public:
    BookFolder() {
        std::string pattern = (fs::temp_directory_path() / "bookio-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        root = pattern;
        BookIO::save(generatedBook(), root);
    }
    ~BookFolder() { fs::remove_all(root); }
    fs::path root;
};

// Counts regular files whose modification time is strictly later than `since`, comparing seconds
// first and then nanoseconds; files that cannot be stat'ed are skipped. For example, with since =
// 100 s 500 ns, a file at 100 s 600 ns counts and one at exactly 100 s 500 ns does not.
std::size_t filesNewerThan(const fs::path &folder, const timespec &since) {
    std::size_t count = 0;
    for (const auto &entry : fs::recursive_directory_iterator(folder)) {
        struct stat info {};
        if (!entry.is_regular_file() || ::stat(entry.path().c_str(), &info) != 0)
            continue;
        count += info.st_mtim.tv_sec > since.tv_sec ||
                 (info.st_mtim.tv_sec == since.tv_sec && info.st_mtim.tv_nsec > since.tv_nsec);
    }
    return count;
}

} // namespace

static void BM_LoadFortyPagesThreeEditions(benchmark::State &state) {
    BookFolder folder;
    for (auto _ : state) {
        Book book = BookIO::load(folder.root);
        benchmark::DoNotOptimize(book);
    }
}
BENCHMARK(BM_LoadFortyPagesThreeEditions)->Unit(benchmark::kMillisecond);

static void BM_SaveUnchangedFortyPagesThreeEditions(benchmark::State &state) {
    BookFolder folder;
    Book book = BookIO::load(folder.root);
    // Taken after the load and before any timed save, so any file a save rewrites has a later
    // modification time and is counted in filesWritten, whose goal is zero.
    timespec start{};
    // CLOCK_REALTIME is the clock that st_mtim reports in, so the two can be compared.
    clock_gettime(CLOCK_REALTIME, &start);
    for (auto _ : state)
        BookIO::save(book, folder.root);
    state.counters["filesWritten"] = static_cast<double>(filesNewerThan(folder.root, start));
}
BENCHMARK(BM_SaveUnchangedFortyPagesThreeEditions)->Unit(benchmark::kMillisecond);

// Only turns the book into its YAML texts, with no disk access; the summed sizes keep that work
// from being optimised away.
static void BM_WriteFortyPageTexts(benchmark::State &state) {
    Book book = generatedBook();
    for (auto _ : state) {
        std::size_t bytes = BookIO::bookYAML(book).size() + BookIO::charactersYAML(book).size();
        for (const auto &[id, page] : book.pages)
            bytes += BookIO::pageYAML(page).size();
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_WriteFortyPageTexts)->Unit(benchmark::kMillisecond);

// A hand-made "book.yaml" whose order lists many ids without page files: the
// load must grow with the list, not with its square. Goal: 200,000 ids
// within a second.
static void BM_LoadLongStoredOrder(benchmark::State &state) {
    BookFolder folder;
    std::string text = "pages:\n";
    // Each id has six zero-padded digits: n = 42 gives "1000042", whose first character is dropped
    // to give "p000042"; this holds while n stays at or below 999999.
    for (std::int64_t n = 1; n <= state.range(0); ++n)
        text += "  - p" + std::to_string(1000000 + n).substr(1) + "\n";
    // Replaces the book.yaml that BookFolder saved, so each load reads this long order.
    BookIO::writeIfChanged(text, folder.root / "book.yaml");
    for (auto _ : state) {
        Book book = BookIO::load(folder.root);
        benchmark::DoNotOptimize(book);
    }
}
BENCHMARK(BM_LoadLongStoredOrder)
    ->Arg(8000)
    ->Arg(32000)
    ->Arg(64000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
