// The application shell, headless (offscreen): the whole Plumet process from
// its start until the welcome window has painted itself (it quits right
// after, through PLUMET_QUIT_AFTER_FIRST_PAINT), and the 32-page benchmark
// book opened through the router until its book window is shown over its
// store (warm analyses).
#include "Shell/BookWindowLoader.hpp"
#include "Shell/PlumetApp.hpp"

#include "Plumet/LittleFoxFolder.hpp"
#include "Plumet/Support/AppBench.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

using namespace plumet;

using benchmarks::finishBackgroundWork;

// A fresh process each time, in a home of its own, as a desktop starts it.
void BM_ColdStartToWelcomePainted(benchmark::State &state) {
    QTemporaryDir world;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *folder : {"home", "config", "runtime"})
        QDir(world.path()).mkpath(folder);
    QFile::setPermissions(world.path() + "/runtime",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    environment.insert("HOME", world.path() + "/home");
    environment.insert("XDG_CONFIG_HOME", world.path() + "/config");
    environment.insert("XDG_RUNTIME_DIR", world.path() + "/runtime");
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("PLUMET_QUIT_AFTER_FIRST_PAINT", "1");
    for (auto _ : state) {
        QProcess plumet;
        plumet.setProcessEnvironment(environment);
        plumet.start(PLUMET_PROGRAM, {});
        if (!plumet.waitForFinished(60000) || plumet.exitCode() != 0) {
            state.SkipWithError("Plumet did not start and quit");
            return;
        }
    }
}
BENCHMARK(BM_ColdStartToWelcomePainted)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenBookFromRouter(benchmark::State &state) {
    const std::filesystem::path &book = benchmarks::littleFoxFolder();
    PlumetApp app;
    app.showWelcome();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        app.router().open(book);
        BookWindowLoader *window = app.bookWindow(book);
        while (!window->store() || !window->isVisible())
            QCoreApplication::processEvents();
        state.PauseTiming();
        window->close();
        finishBackgroundWork();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenBookFromRouter)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
