// The book store on the 32-page benchmark book in two editions (English and
// French), each page with a real picture of the sample book, kept in git,
// with the pictures' analyses warm: a store made until it is ready to paint
// (its check and pre-analysis go on in the background), typed text until
// `shown` holds it, and the longest time the GUI thread does not answer while
// a check of every page in both editions runs. Headless (offscreen).
#include "Store/BookStore.hpp"

#include "Check/Checker.hpp"
#include "Layout/LayoutEngine.hpp"
#include "Plumet/LittleFoxFolder.hpp"
#include "Plumet/Support/AppBench.hpp"
#include "Storage/BookIO.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

using namespace plumet;
namespace fs = std::filesystem;

const fs::path &bookFolder() { return benchmarks::littleFoxFolder(); }

using benchmarks::finishBackgroundWork;

// From opening the folder to a store whose `shown` can be painted.
void BM_StoreCreation(benchmark::State &state) {
    const fs::path &root = bookFolder();
    for (auto _ : state) {
        auto store = std::make_unique<BookStore>(BookSession(root));
        benchmark::DoNotOptimize(store->shown());
        state.PauseTiming();
        store.reset();
        finishBackgroundWork();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StoreCreation)->Unit(benchmark::kMillisecond);

// A key typed into a block, until `shown` holds the new text: the first key
// of a pause starts the draft (a copy of the book), the next ones change it.
void draftText(benchmark::State &state, bool firstKey) {
    BookStore store{BookSession(bookFolder())};
    finishBackgroundWork();
    const std::string page = store.book().order.at(5);
    const std::string original = *store.book().pages.get(page)->blocks.front().text.get("en");
    std::string text = original;
    std::size_t shown = 0;
    for (auto _ : state) {
        text += 'a';
        store.draftText(page, "text", text);
        shown += store.shown().pages.get(page)->blocks.front().text.get("en")->size();
        if (firstKey) {
            state.PauseTiming();
            store.draftText(page, "text", original);
            store.commitText(page, "text"); // the committed text again: the draft goes
            text = original;
            state.ResumeTiming();
        }
    }
    benchmark::DoNotOptimize(shown);
    store.draftText(page, "text", original);
    store.commitText(page, "text");
}
void BM_DraftTextFirstKey(benchmark::State &state) { draftText(state, true); }
void BM_DraftTextNextKey(benchmark::State &state) { draftText(state, false); }
BENCHMARK(BM_DraftTextFirstKey)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DraftTextNextKey)->Unit(benchmark::kMicrosecond);

// The longest gap between the turns of a 1 ms repeating timer on the GUI
// thread while the store checks 32 pages in two editions, the result taken
// and applied on the GUI thread included (manual time: the stall itself).
void BM_GUIStallDuringRecheck(benchmark::State &state) {
    BookStore store{BookSession(bookFolder())};
    finishBackgroundWork();
    double worst = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        qint64 last = 0;
        qint64 longest = 0;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
        clock.start();
        tick.start();
        store.recheck();
        while (store.checking())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        tick.stop();
        double seconds = static_cast<double>(longest) / 1e9;
        worst = std::max(worst, seconds);
        state.SetIterationTime(seconds);
    }
    state.counters["worst_ms"] = worst * 1000;
}
BENCHMARK(BM_GUIStallDuringRecheck)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
