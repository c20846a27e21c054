#pragma once

// What the application's benchmarks share: waits that keep the event loop
// turning, a watch for a widget's paint, percentiles of samples, and a book
// window over a book folder as the application shows it.
#include "Store/Background.hpp"
#include "Store/BookStore.hpp"
#include "Window/BookWindow.hpp"
#include "Window/CanvasView.hpp"

#include "Session/BookSession.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QMainWindow>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace benchmarks {

// Waits for every background job to end and delivers their results.
inline void finishBackgroundWork() {
    plumet::Background::waitForIdle(std::chrono::minutes(5));
    QCoreApplication::processEvents();
}

// Turns the event loop until `done` holds.
inline void turnUntil(const std::function<bool()> &done) {
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

// The value below which `share` of the samples lie.
inline double percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(share * double(values.size())))];
}

// Notes when a widget it watches has been painted.
class PaintWatch final : public QObject {
  public:
    PaintWatch() = default;
    explicit PaintWatch(QWidget *widget) { widget->installEventFilter(this); }
    bool painted = false;

  protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

// A book window of 1280 x 780 in a main window, over the book at `root`.
// The window goes before its store, and the store's background work ends
// with them.
struct AppWindow {
    std::unique_ptr<plumet::BookStore> store;
    std::unique_ptr<QMainWindow> main;
    plumet::BookWindow *content = nullptr;

    explicit AppWindow(const std::filesystem::path &root)
        : store(std::make_unique<plumet::BookStore>(plumet::BookSession(root))),
          main(std::make_unique<QMainWindow>()) {
        content = new plumet::BookWindow(*store, main.get());
        main->setCentralWidget(content);
        main->resize(1280, 780);
        main->show();
    }
    ~AppWindow() {
        main.reset();
        store.reset();
        finishBackgroundWork();
    }
    AppWindow(const AppWindow &) = delete;
    AppWindow &operator=(const AppWindow &) = delete;

    // The canvas shows the pictures of the store's state now.
    bool canvasPainted() const {
        plumet::CanvasView *canvas = content->canvas();
        return canvas->paintedKey() && canvas->paintedKey() == canvas->renderKey();
    }
    void waitUntilPainted() const {
        turnUntil([this] { return canvasPainted(); });
    }
};

} // namespace benchmarks
