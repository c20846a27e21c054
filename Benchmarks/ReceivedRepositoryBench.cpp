// The look at a received git repository made each time a book is opened,
// objects included, on a repository with 20,000 loose objects (three times
// what git lets gather before it packs them). Goal: within 30 ms, most of it
// the listing of the object folders by the file system.
#include "History/Git/GitHistory.hpp"
#include "History/HistoryFactory.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using namespace plumet;

namespace {

constexpr int looseObjects = 20'000;

void writeFile(const fs::path &path, const std::string &data) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(data.data(), std::streamsize(data.size()));
}

// A book folder whose repository holds the loose objects, spread over the
// 256 object folders as their names spread them. Only their names and kinds
// are looked at, so their bytes are a stand-in.
class RepositoryFolder {
  public:
    explicit RepositoryFolder(const std::string &git) {
        std::string pattern = (fs::temp_directory_path() / "received-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        root = pattern;
        writeFile(root / "book.yaml", "title:\n  en: Fox\n");
        for (int page = 1; page <= 32; ++page)
            writeFile((root / "pages" / "p") += std::to_string(page) + ".yaml",
                      "template: bottom\n");
        GitHistory history(root, git);
        history.commit("First");
        char name[41];
        for (int n = 0; n < looseObjects; ++n) {
            std::snprintf(name, sizeof name, "%02x%038x", unsigned(n % 256), unsigned(n));
            writeFile(root / ".git/objects" / std::string(name, 2) / (name + 2), "x");
        }
    }
    ~RepositoryFolder() { fs::remove_all(root); }

    fs::path root;
};

void checkRepositoryOfManyLooseObjects(benchmark::State &state) {
    auto git = HistoryFactory::gitPath();
    if (!git) {
        state.SkipWithError("git not found");
        return;
    }
    RepositoryFolder folder(*git);
    GitHistory history(folder.root, *git);
    for (auto _ : state)
        history.checkRepository();
}
BENCHMARK(checkRepositoryOfManyLooseObjects)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

BENCHMARK_MAIN();
