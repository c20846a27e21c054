// The book sheets on the 32-page benchmark book in two editions, pictures'
// analyses warm: each sheet from being made to its first paint, as the book
// window opens it; and the compare sheet between the first and the newest
// of 50 versions, from the choice of "From" to the painted change list.
// Headless (offscreen).
#include "Plumet/LittleFoxFolder.hpp"
#include "Plumet/Support/AppBench.hpp"
#include "Sheets/CompareSheet.hpp"
#include "Sheets/SheetFactory.hpp"
#include "Store/BookStore.hpp"

#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace plumet;
namespace fs = std::filesystem;

using benchmarks::finishBackgroundWork;
using benchmarks::PaintWatch;

void untilPainted(QWidget *widget, PaintWatch &watch) {
    while (!watch.painted) {
        widget->update();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
}

// From `makeSheet` to the sheet's first paint, as the book window opens it.
void BM_SheetToFirstPaint(benchmark::State &state, BookSheet sheet) {
    BookStore store{BookSession(benchmarks::littleFoxFolder())};
    store.setSelection(store.book().order.at(5));
    finishBackgroundWork();
    QWidget window;
    window.resize(1280, 780);
    window.show();
    for (auto _ : state) {
        PaintWatch watch;
        QDialog *dialog = makeSheet(sheet, store, &window);
        dialog->installEventFilter(&watch);
        dialog->setWindowModality(Qt::WindowModal);
        dialog->open();
        untilPainted(dialog, watch);
        state.PauseTiming();
        delete dialog;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK_CAPTURE(BM_SheetToFirstPaint, characters, BookSheet::characters)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SheetToFirstPaint, picture, BookSheet::picture)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SheetToFirstPaint, editions, BookSheet::editions)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SheetToFirstPaint, export, BookSheet::exportBook)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SheetToFirstPaint, settings, BookSheet::settings)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SheetToFirstPaint, compare, BookSheet::compare)->Unit(benchmark::kMillisecond);

// A copy of the benchmark book with 50 versions: the first, then 49 text
// edits, page after page.
const fs::path &fiftyVersions() {
    static fs::path root = [] {
        std::string pattern = (fs::temp_directory_path() / "plumet-sheets-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        fs::path folder = fs::path(pattern) / "book";
        fs::copy(benchmarks::littleFoxFolder(), folder, fs::copy_options::recursive);
        BookSession session(folder);
        for (int n = 1; session.history().log(60).size() < 50; ++n) {
            const std::string &page = session.book().order.at(n % 32);
            session.run("text " + page + " text en <<<\nThe fox ran to the river, number " +
                            std::to_string(n) + ", and looked for the moon.\n>>>",
                        std::nullopt, "Edit " + std::to_string(n));
        }
        std::atexit([] { fs::remove_all(fiftyVersions().parent_path()); });
        return folder;
    }();
    return root;
}

// "From" set to the first version with "To" on the newest: both versions
// read, the changes listed and painted.
void BM_CompareFirstAndNewestOfFifty(benchmark::State &state) {
    BookStore store{BookSession(fiftyVersions())};
    finishBackgroundWork();
    const std::string first = store.versions().back().id;
    const std::string second = store.versions().at(1).id;
    CompareSheet sheet(store, nullptr);
    sheet.show();
    QCoreApplication::processEvents();
    std::size_t changes = 0;
    for (auto _ : state) {
        PaintWatch watch;
        sheet.installEventFilter(&watch);
        sheet.changeList()->installEventFilter(&watch);
        sheet.setFrom(first);
        untilPainted(&sheet, watch);
        changes = sheet.changes().size();
        state.PauseTiming();
        sheet.setFrom(second);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["changes"] = static_cast<double>(changes);
    state.counters["versions"] = static_cast<double>(store.versions().size());
}
BENCHMARK(BM_CompareFirstAndNewestOfFifty)->Unit(benchmark::kMillisecond);

} // namespace
