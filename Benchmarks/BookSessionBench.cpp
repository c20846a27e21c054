// A script of the command language from its text to a committed version: a
// 20-line script on a 32-page book with pictures, kept in git, through the
// book session (parse, run on a copy, save, commit); and the same followed by
// the check of every edition that the command-line tool's run makes after it.
#include "Session/BookSession.hpp"

#include "Storage/BookIO.hpp"
#include "ThirtyTwoPages.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

// A temporary book folder of 32 pages in three editions, each page with a
// 200 KB picture that does not compress; removed at the end.
class BookFolder {
  public:
    BookFolder() {
        std::string pattern = (fs::temp_directory_path() / "session-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        root = pattern;
        plumet::Book book = benchmarks::thirtyTwoPages();
        book.title.insert_or_assign("en", "Little Fox");
        std::mt19937_64 random(7);
        std::string picture(200 * 1024, '\0');
        fs::create_directories(root / "images");
        for (const std::string &id : book.order) {
            for (std::size_t i = 0; i + 8 <= picture.size(); i += 8) {
                auto word = random();
                std::memcpy(picture.data() + i, &word, 8);
            }
            std::ofstream(root / "images" / (id + ".jpg"), std::ios::binary)
                .write(picture.data(), std::streamsize(picture.size()));
        }
        plumet::BookIO::save(book, root);
    }
    ~BookFolder() { fs::remove_all(root); }

    fs::path root;
};

// Twenty lines that change style, texts, titles and page settings. Every "@"
// becomes the round's number, so each run differs from the last and makes a
// version.
std::string script(int round) {
    std::string text = R"(# round @
size 1@
min-size 12
line-height 1.3
align left
font Andika
title en <<< Little Fox @ >>>
title fr «Le petit renard @»
text 3 <<< The moon rose over the river, round @. >>>
text 5 fr <<< La lune se leva, tour @. >>>
text 7 <<<
Fox looked up.

The owl looked down, round @.
>>>
zone 9 text 0.1 0.6 0.8 0.3
art-style <<< soft watercolour, round @ >>>
back-text en <<< A fox and the moon, round @. >>>
template 11 top
check
)";
    std::string number = std::to_string(round % 10);
    std::string result;
    for (char c : text)
        result += c == '@' ? number : std::string(1, c);
    return result;
}

void BM_ScriptToGitVersionOn32Pages(benchmark::State &state) {
    BookFolder folder;
    plumet::BookSession session(folder.root);
    if (session.history().kind() != "git")
        state.SkipWithError("git is not available");
    int round = 0;
    for (auto _ : state) {
        auto result = session.run(script(++round));
        if (!result.version)
            state.SkipWithError("the script made no version");
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_ScriptToGitVersionOn32Pages)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_ScriptToGitVersionAndCheckOn32Pages(benchmark::State &state) {
    BookFolder folder;
    plumet::BookSession session(folder.root);
    if (session.history().kind() != "git")
        state.SkipWithError("git is not available");
    session.check(); // the pictures' analyses are asked once before the timing
    int round = 0;
    std::size_t layouts = 0;
    for (auto _ : state) {
        auto result = session.run(script(++round));
        if (!result.version)
            state.SkipWithError("the script made no version");
        plumet::CheckReport report = session.check();
        layouts = report.layouts.size();
        benchmark::DoNotOptimize(result);
        benchmark::DoNotOptimize(report);
    }
    state.counters["layouts"] = static_cast<double>(layouts);
}
BENCHMARK(BM_ScriptToGitVersionAndCheckOn32Pages)->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace

BENCHMARK_MAIN();
