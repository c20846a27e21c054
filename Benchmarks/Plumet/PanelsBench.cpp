// The side panels, headless: on the 32-page benchmark book in a book window
// of 1280 x 780, switching the right panel to the next panel until the new
// panel is painted, and a key typed into the block editor until the canvas
// is painted with the page laid out again (median and 95th percentile); and
// the check panel built and painted over a report of 200 issues (and the
// time until all 200 rows are there, as a long list grows batch by batch).
#include "Panels/BlockEditor.hpp"
#include "Panels/CheckPanel.hpp"
#include "Panels/PageInspector.hpp"
#include "Plumet/LittleFoxFolder.hpp"
#include "Plumet/Support/AppBench.hpp"
#include "Store/BookStore.hpp"
#include "Window/BookWindow.hpp"
#include "Window/RightPanel.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using namespace plumet;
namespace fs = std::filesystem;

using benchmarks::finishBackgroundWork;
using benchmarks::PaintWatch;
using benchmarks::percentile;
using benchmarks::turnUntil;

// The book window with its background work done and its book checked.
struct Window : benchmarks::AppWindow {
    explicit Window(const fs::path &root) : AppWindow(root) {
        finishBackgroundWork();
        turnUntil([&] { return !store->checking(); });
    }

    // The panel's own widget inside its scroll area.
    QWidget *panel() const {
        auto *frame = qobject_cast<QScrollArea *>(content->rightPanel()->panelView());
        return frame ? frame->widget() : nullptr;
    }
};

// From the store's new panel to the new panel view painted: the old view
// goes, the new one is made, laid out and drawn.
void BM_SwitchPanel(benchmark::State &state) {
    Window window(benchmarks::littleFoxFolder());
    std::size_t next = 0;
    for (auto _ : state) {
        SidePanel panel = allSidePanels[next++ % allSidePanels.size()];
        QElapsedTimer clock;
        clock.start();
        window.store->setPanel(panel);
        PaintWatch watch(window.panel());
        turnUntil([&] { return watch.painted; });
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        state.PauseTiming();
        finishBackgroundWork(); // the assistant's probes of the AI tools
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SwitchPanel)->UseManualTime()->Unit(benchmark::kMillisecond);

// A key typed at the end of a page's text until the canvas is painted with
// the page laid out with it.
void BM_KeyToCanvas(benchmark::State &state) {
    Window window(benchmarks::littleFoxFolder());
    window.store->setSelection(window.store->book().order.at(5));
    window.store->setPanel(SidePanel::page);
    turnUntil([&] { return window.panel() && window.canvasPainted(); });
    auto *inspector = qobject_cast<PageInspector *>(window.panel());
    QPlainTextEdit *editor = inspector->blockEditors().front()->editor();
    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    std::vector<double> times;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        QTest::keyClick(editor, Qt::Key_A);
        turnUntil([&] { return window.canvasPainted(); });
        double seconds = double(clock.nsecsElapsed()) / 1e9;
        times.push_back(seconds);
        state.SetIterationTime(seconds);
    }
    state.counters["median_ms"] = percentile(times, 0.5) * 1000;
    state.counters["p95_ms"] = percentile(times, 0.95) * 1000;
    window.store->commitPendingText();
}
BENCHMARK(BM_KeyToCanvas)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

// A book the check finds 200 issues in: 100 pages without a picture (a
// warning each) whose text does not fit (an error each), in one edition.
const fs::path &twoHundredIssueFolder() {
    static fs::path root = [] {
        std::string pattern = (fs::temp_directory_path() / "plumet-panels-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        fs::path folder = pattern;
        Book book;
        book.title.insert_or_assign("en", "Little Fox");
        std::string text;
        for (int sentence = 0; sentence < 40; ++sentence)
            text += "Little Fox ran down to the river to look for the moon. ";
        for (int n = 1; n <= 100; ++n) {
            std::string id = book.newPageID();
            Page page{.id = id};
            page.blocks.push_back(TextBlock{
                .id = "text", .zone = NRect{0.07, 0.63, 0.86, 0.31}, .text = {{"en", text}}});
            book.order.push_back(id);
            book.pages.insert_or_assign(id, page);
        }
        BookIO::save(book, folder);
        BookSession session(folder);
        std::atexit([] { fs::remove_all(twoHundredIssueFolder()); });
        return folder;
    }();
    return root;
}

void BM_CheckPanel200Issues(benchmark::State &state) {
    BookStore store{BookSession(twoHundredIssueFolder())};
    turnUntil([&] { return !store.checking(); });
    std::size_t rows = 0;
    std::vector<double> whole; // until every row is there
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        auto panel = std::make_unique<CheckPanel>(store);
        panel->resize(380, 780);
        PaintWatch watch(panel.get());
        panel->show();
        turnUntil([&] { return watch.painted; });
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        state.PauseTiming();
        turnUntil([&] { return panel->rows().size() == store.report().issues.size(); });
        state.ResumeTiming();
        whole.push_back(double(clock.nsecsElapsed()) / 1e9);
        rows = panel->rows().size();
        state.PauseTiming();
        panel.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["issues"] = double(store.report().issues.size());
    state.counters["rows"] = double(rows);
    state.counters["all_rows_ms"] = percentile(whole, 0.5) * 1000;
}
BENCHMARK(BM_CheckPanel200Issues)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
