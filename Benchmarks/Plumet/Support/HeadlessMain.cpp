// The start of the application's benchmarks that need no particular screen:
// headless, with the platform's notices kept out of the figures' output.
#include "Desktop/PlatformNotices.hpp"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdlib>

int main(int argc, char **argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    plumet::Desktop::quietPlatformNotices();
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
