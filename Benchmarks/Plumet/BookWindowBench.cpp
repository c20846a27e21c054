// The book window on the 32-page benchmark book in two editions with warm
// analyses, headless in a QMainWindow of 1280 x 780: from opening the book
// to the first painted canvas; a text place dragged, from a mouse move to
// the canvas repainted with the page laid out again (median and 95th
// percentile), and dragged without a pause (new pictures a second); and
// all 32 thumbnails rendered, with the longest time the GUI thread did not
// answer meanwhile.
#include "Plumet/LittleFoxFolder.hpp"
#include "Plumet/Support/AppBench.hpp"
#include "Store/BookStore.hpp"
#include "Window/BookWindow.hpp"
#include "Window/CanvasView.hpp"
#include "Window/PageStrip.hpp"
#include "Window/PageThumbnails.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace plumet;

// The book window over the 32-page book.
struct Window : benchmarks::AppWindow {
    Window() : AppWindow(benchmarks::littleFoxFolder()) {}
};

// The longest gap between the turns of a 1 ms repeating timer.
class StallMeter {
  public:
    StallMeter() {
        tick_.setTimerType(Qt::PreciseTimer);
        tick_.setInterval(1);
        QObject::connect(&tick_, &QTimer::timeout, [this] {
            qint64 now = clock_.nsecsElapsed();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
        });
        clock_.start();
        tick_.start();
    }
    double longestMilliseconds() const { return double(longest_) / 1e6; }

  private:
    QElapsedTimer clock_;
    QTimer tick_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

void BM_WindowToFirstPaintedCanvas(benchmark::State &state) {
    benchmarks::littleFoxFolder();
    for (auto _ : state) {
        auto window = std::make_unique<Window>();
        window->waitUntilPainted();
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WindowToFirstPaintedCanvas)->Unit(benchmark::kMillisecond);

void BM_DragTextPlace(benchmark::State &state) {
    Window window;
    BookStore &store = *window.store;
    store.setSelection(store.book().order[1]);
    window.waitUntilPainted();
    CanvasView *canvas = window.content->canvas();
    QPoint start = canvas->placeOf("text")->center().toPoint();
    QTest::mousePress(canvas, Qt::LeftButton, {}, start);
    QTest::mouseMove(canvas, start + QPoint(4, 0));
    window.waitUntilPainted();
    std::vector<double> samples;
    int step = 0;
    for (auto _ : state) {
        ++step;
        QElapsedTimer clock;
        clock.start();
        QTest::mouseMove(canvas, start + QPoint(4 + step % 2, -(step % 3)));
        window.waitUntilPainted();
        double seconds = double(clock.nsecsElapsed()) / 1e9;
        samples.push_back(seconds * 1000);
        state.SetIterationTime(seconds);
    }
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, start);
    state.counters["median_ms"] = benchmarks::percentile(samples, 0.5);
    state.counters["p95_ms"] = benchmarks::percentile(samples, 0.95);
}
BENCHMARK(BM_DragTextPlace)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

// A text place dragged without a pause, a move every 8 ms (a 125 Hz mouse):
// how many new page pictures the canvas shows a second while the pointer
// moves, and how long after the last move the page is painted as it is.
void BM_ContinuousDrag(benchmark::State &state) {
    Window window;
    BookStore &store = *window.store;
    store.setSelection(store.book().order[1]);
    window.waitUntilPainted();
    CanvasView *canvas = window.content->canvas();
    int pictures = 0;
    QMetaObject::Connection counting =
        QObject::connect(canvas, &CanvasView::rendered, canvas, [&] { ++pictures; });
    double shownPerSecond = 0;
    double settled = 0;
    for (auto _ : state) {
        QPoint start = canvas->placeOf("text")->center().toPoint();
        QTest::mousePress(canvas, Qt::LeftButton, {}, start);
        pictures = 0;
        QElapsedTimer clock;
        clock.start();
        for (int step = 1; clock.elapsed() < 1000; ++step) {
            QTest::mouseMove(canvas, start + QPoint(4 + step % 40, -(step % 30)));
            QElapsedTimer tick;
            tick.start();
            while (tick.elapsed() < 8)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        }
        shownPerSecond += double(pictures) * 1000 / double(clock.elapsed());
        QElapsedTimer last;
        last.start();
        window.waitUntilPainted();
        settled += double(last.nsecsElapsed()) / 1e6;
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, start);
        window.waitUntilPainted();
    }
    QObject::disconnect(counting);
    state.counters["pictures_per_s"] = shownPerSecond / double(state.iterations());
    state.counters["settle_ms"] = settled / double(state.iterations());
}
BENCHMARK(BM_ContinuousDrag)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AllThumbnails(benchmark::State &state) {
    benchmarks::littleFoxFolder();
    double worst = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        auto window = std::make_unique<Window>();
        // The GUI thread from the window painted until the last thumbnail.
        window->waitUntilPainted();
        StallMeter meter;
        PageThumbnails &thumbnails = window->content->pageStrip()->thumbnails();
        benchmarks::turnUntil([&] { return thumbnails.done().size() == 32 && thumbnails.idle(); });
        double seconds = double(clock.nsecsElapsed()) / 1e9;
        worst = std::max(worst, meter.longestMilliseconds());
        state.SetIterationTime(seconds);
        window.reset();
    }
    state.counters["gui_stall_ms"] = worst;
}
BENCHMARK(BM_AllThumbnails)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    // Headless, on one screen of 1440 x 900 at 96 dots per inch.
    std::string screens = (std::filesystem::temp_directory_path() /
                           ("plumet-bench-screens-" + std::to_string(::getpid()) + ".json"))
                              .string();
    std::ofstream(screens) << R"({"screens": [{"name": "s1", "x": 0, "y": 0, "width": 1440,)"
                           << R"( "height": 900, "logicalDpi": 96}]})";
    ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screens).c_str(), 1);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove(screens);
    return 0;
}
