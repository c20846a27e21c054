// Whether an open book is still in its folder, asked before every change the
// window makes: on a 32-page book kept in git, by the folder's identity where
// the file system keeps birth times, and by the book's first version where it
// keeps none; and opening the session, which notes what that question needs.
#include "Base/FolderIdentity.hpp"
#include "Session/BookSession.hpp"

#include "Storage/BookIO.hpp"
#include "ThirtyTwoPages.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using Sight = plumet::FolderIdentity::Sight;

// A temporary book folder of 32 pages, with its history; removed at the end.
class BookFolder {
  public:
    BookFolder() {
        std::string pattern = (fs::temp_directory_path() / "place-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        root = pattern;
        plumet::BookIO::save(benchmarks::thirtyTwoPages(), root);
        plumet::BookSession opened(root); // its first version
    }
    ~BookFolder() { fs::remove_all(root); }

    fs::path root;
};

// Folders seen as the argument says while the benchmark runs.
class Seen {
  public:
    explicit Seen(Sight sight) { plumet::FolderIdentity::setSight(sight); }
    ~Seen() { plumet::FolderIdentity::setSight(Sight::whole); }
};

Sight sightOf(const benchmark::State &state) {
    return state.range(0) == 0 ? Sight::whole : Sight::withoutBirth;
}

void BM_IsInItsFolder(benchmark::State &state) {
    BookFolder folder;
    Seen seen(sightOf(state));
    plumet::BookSession session(folder.root);
    for (auto _ : state) {
        if (!session.isInItsFolder())
            state.SkipWithError("the book was taken for away");
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_IsInItsFolder)->ArgName("withoutBirth")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_OpenSession(benchmark::State &state) {
    BookFolder folder;
    Seen seen(sightOf(state));
    for (auto _ : state) {
        plumet::BookSession session(folder.root);
        benchmark::DoNotOptimize(session);
    }
}
BENCHMARK(BM_OpenSession)->ArgName("withoutBirth")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
