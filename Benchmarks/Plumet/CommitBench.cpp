// What a change holds the GUI thread for, in a book window of 1280 x 780 on
// the 32-page benchmark book in two editions with warm analyses and a full
// history (200 versions): a typed text committed (after its pause), an undo
// and a redo, each from the call until the window's views have taken the
// new book in (the call returns; the check it starts runs in the background
// and is waited for outside the timing). Headless (offscreen).
#include "Plumet/LittleFoxFolder.hpp"
#include "Plumet/Support/AppBench.hpp"
#include "Store/BookStore.hpp"

#include "Session/BookSession.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace plumet;
namespace fs = std::filesystem;

constexpr int historyLength = 200;

// The benchmark book with as many versions as the window lists.
const fs::path &bookWithHistory() {
    static const fs::path &root = []() -> const fs::path & {
        const fs::path &folder = benchmarks::littleFoxFolder();
        BookSession session(folder);
        std::size_t have = session.history().log(historyLength).size();
        for (std::size_t n = have; n < std::size_t(historyLength); ++n) {
            Book book = session.book();
            book.pages.get(book.order.at(n % book.order.size()))
                ->blocks.front()
                .text.insert_or_assign("en", "Version " + std::to_string(n));
            session.commit(book, "Version " + std::to_string(n));
        }
        return folder;
    }();
    return root;
}

// The main-thread time of one change: the call, and the events it left for
// the GUI thread at once (posted layouts and repaints).
double timed(const std::function<void()> &change) {
    QElapsedTimer clock;
    clock.start();
    change();
    QCoreApplication::processEvents();
    return double(clock.nsecsElapsed()) / 1e9;
}

struct Window : benchmarks::AppWindow {
    Window() : AppWindow(bookWithHistory()) {
        waitUntilPainted();
        benchmarks::finishBackgroundWork();
        page = store->book().order.at(5);
    }

    // A new text typed into the page's block, waiting for its pause.
    void type() {
        store->draftText(page, "text", "Typed " + std::to_string(++typed));
        benchmarks::finishBackgroundWork();
    }
    // The check and the pictures the change started, done.
    void settle() {
        benchmarks::finishBackgroundWork();
        waitUntilPainted();
    }

    std::string page;
    int typed = 0;
};

// Times `change` after `before` on each turn; the check and the pictures
// both started are done before the next turn.
void measure(benchmark::State &state, const std::function<void(Window &)> &before,
             const std::function<void(Window &)> &change) {
    Window window;
    std::vector<double> samples;
    for (auto _ : state) {
        before(window);
        double seconds = timed([&] { change(window); });
        state.SetIterationTime(seconds);
        samples.push_back(seconds);
        window.settle();
    }
    state.counters["median_ms"] = benchmarks::percentile(samples, 0.5) * 1000;
    state.counters["p95_ms"] = benchmarks::percentile(samples, 0.95) * 1000;
}

// A new text typed and committed.
void commitTyped(Window &window) {
    window.type();
    window.store->commitText(window.page, "text");
    window.settle();
}

void BM_CommitTypedText(benchmark::State &state) {
    measure(
        state, [](Window &window) { window.type(); },
        [](Window &window) { window.store->commitText(window.page, "text"); });
}
BENCHMARK(BM_CommitTypedText)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_Undo(benchmark::State &state) {
    measure(state, commitTyped, [](Window &window) { window.store->undo(); });
}
BENCHMARK(BM_Undo)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_Redo(benchmark::State &state) {
    measure(
        state,
        [](Window &window) {
            commitTyped(window);
            window.store->undo();
            window.settle();
        },
        [](Window &window) { window.store->redo(); });
}
BENCHMARK(BM_Redo)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
