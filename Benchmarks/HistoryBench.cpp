// The version history on the paths an author waits on. Goals: a snapshot
// commit of a 40-page book with 150 MB of pictures within 1 s, and of the
// unchanged book within 100 ms; log(limit: 200) plus canUndo over 1,000
// versions within 50 ms; a git commit within 200 ms and a git undo within
// 500 ms; the word diff at 400,000 word pairs within 30 ms.
#include "History/BookDiff.hpp"
#include "History/Git/GitHistory.hpp"
#include "History/HistoryFactory.hpp"
#include "History/Snapshot/SnapshotHistory.hpp"
#include "Platform/Hash.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

namespace fs = std::filesystem;
using namespace plumet;

namespace {

constexpr int pageCount = 40;
constexpr std::size_t pictureBytes = 150u * 1024 * 1024 / pageCount;

void writeFile(const fs::path &path, const std::string &data) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(data.data(), std::streamsize(data.size()));
}

std::string pageText(int page, int edit) {
    return "template: bottom\nimage: images/p" + std::to_string(page) +
           ".jpg\nblocks:\n- id: text1\n  text:\n    en: The fox ran, edit " +
           std::to_string(edit) + "\n";
}

// A 40-page book: its YAML files and 150 MB of pictures that do not compress
// (as photographs and paintings do not).
class BookFolder {
  public:
    BookFolder() {
        std::string pattern = (fs::temp_directory_path() / "history-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        root = pattern;
        writeFile(root / "book.yaml", "title:\n  en: Fox\n");
        writeFile(root / "characters.yaml", "characters: []\n");
        writeFile(root / ".gitignore", ".cache/\nexports/\n.DS_Store\n");
        std::mt19937_64 random(42);
        std::string picture(pictureBytes, '\0');
        for (int page = 1; page <= pageCount; ++page) {
            std::string name(1, 'p');
            name.append(std::to_string(page));
            writeFile(root / "pages" / (name + ".yaml"), pageText(page, 0));
            for (std::size_t i = 0; i + 8 <= picture.size(); i += 8) {
                auto word = random();
                std::memcpy(picture.data() + i, &word, 8);
            }
            writeFile(root / "images" / (name + ".jpg"), picture);
        }
    }
    ~BookFolder() { fs::remove_all(root); }

    // Changes the text of one page, a different text every time.
    void editPage() { writeFile(root / "pages/p7.yaml", pageText(7, ++edits)); }

    fs::path root;
    int edits = 0;
};

void snapshotCommitFirst(benchmark::State &state) {
    BookFolder book;
    SnapshotHistory history(book.root);
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(book.root / ".plumet-history");
        state.ResumeTiming();
        benchmark::DoNotOptimize(history.commit("First"));
    }
}
BENCHMARK(snapshotCommitFirst)->Unit(benchmark::kMillisecond)->Iterations(3);

void snapshotCommitOnePageEdit(benchmark::State &state) {
    BookFolder book;
    SnapshotHistory history(book.root);
    history.commit("First");
    for (auto _ : state) {
        state.PauseTiming();
        book.editPage();
        state.ResumeTiming();
        if (!history.commit("Edit"))
            state.SkipWithError("no version was made");
    }
}
BENCHMARK(snapshotCommitOnePageEdit)->Unit(benchmark::kMillisecond)->Iterations(10);

void snapshotCommitUnchanged(benchmark::State &state) {
    BookFolder book;
    SnapshotHistory history(book.root);
    history.commit("First");
    for (auto _ : state) {
        if (history.commit("Nothing"))
            state.SkipWithError("an unchanged book made a version");
    }
}
BENCHMARK(snapshotCommitUnchanged)->Unit(benchmark::kMillisecond)->Iterations(10);

// A store of 1,000 versions of a 40-page book, written directly as its log.
// Warm: the log was read before (after every commit, the version list and the
// undo button read it again). Cold: the log changed on disk since.
void snapshotLogAndCanUndo(benchmark::State &state) {
    bool cold = state.range(0) != 0;
    BookFolder book;
    SnapshotHistory history(book.root);
    history.commit("First");
    auto entries = history.readEntries().value();
    auto base = entries.front();
    for (int i = 1; i < 1000; ++i) {
        auto entry = base;
        entry.id = Hash::randomHex(8);
        entry.message =
            i % 10 == 0 ? "Undo: Edit " + std::to_string(i - 1) : "Edit " + std::to_string(i);
        entry.files["pages/p7.yaml"] = Hash::sha256Hex(std::to_string(i));
        entries.push_back(entry);
    }
    history.save(entries);
    auto logFile = book.root / ".plumet-history/log.json";
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            fs::last_write_time(logFile, fs::file_time_type::clock::now());
            state.ResumeTiming();
        }
        auto log = history.log(200);
        bool canUndo = history.canUndo();
        benchmark::DoNotOptimize(log);
        benchmark::DoNotOptimize(canUndo);
    }
}
BENCHMARK(snapshotLogAndCanUndo)->ArgName("cold")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

std::unique_ptr<GitHistory> gitHistory(const fs::path &root) {
    auto git = HistoryFactory::gitPath();
    if (!git)
        return nullptr;
    auto history = std::make_unique<GitHistory>(root, *git);
    history->commit("First");
    return history;
}

void gitCommitOnePageEdit(benchmark::State &state) {
    BookFolder book;
    auto history = gitHistory(book.root);
    if (!history) {
        state.SkipWithError("git not found");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        book.editPage();
        state.ResumeTiming();
        if (!history->commit("Edit"))
            state.SkipWithError("no version was made");
    }
}
BENCHMARK(gitCommitOnePageEdit)->Unit(benchmark::kMillisecond)->Iterations(10);

void gitUndo(benchmark::State &state) {
    BookFolder book;
    auto history = gitHistory(book.root);
    if (!history) {
        state.SkipWithError("git not found");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        book.editPage();
        history->commit("Edit");
        state.ResumeTiming();
        if (!history->undo())
            state.SkipWithError("nothing was undone");
    }
}
BENCHMARK(gitUndo)->Unit(benchmark::kMillisecond)->Iterations(10);

std::string words(int count, const char *stem) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            text.push_back(' ');
        text.append(stem).append(std::to_string(i % 37));
    }
    return text;
}

// 400 old words against 1,000 new ones: exactly the largest table made.
void wordDiffAtTheLimit(benchmark::State &state) {
    auto oldText = words(400, "fox");
    auto newText = words(1000, "fox");
    for (auto _ : state)
        benchmark::DoNotOptimize(BookDiff::words(oldText, newText));
}
BENCHMARK(wordDiffAtTheLimit)->Unit(benchmark::kMillisecond);

// A two-page book against one of the argument's pages: every page of the
// longer book is new and named by its number, looked up once each, so the
// time grows with the pages rather than with their square.
void diffOfAsManyNewPages(benchmark::State &state) {
    Book from;
    Book to;
    for (std::int64_t n = 1; n <= state.range(0); ++n) {
        std::string id = std::to_string(n).insert(0, 1, 'p');
        Page page{.id = id};
        if (n <= 2) {
            from.order.push_back(id);
            from.pages[id] = page;
        }
        to.order.push_back(id);
        to.pages[id] = page;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(BookDiff::changes(from, to));
}
BENCHMARK(diffOfAsManyNewPages)->Arg(1000)->Arg(4000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
