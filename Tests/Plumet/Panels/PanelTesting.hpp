#pragma once

// A side panel as the right panel shows it: a store over a real book made
// from the sample book, the panel made by the panel factory (in its scroll
// area) in a window of the inspector column's ideal size, shown offscreen,
// with the first check finished.

#include "Panels/PanelFactory.hpp"
#include "Plumet/Support/StoreTesting.hpp"

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace plumet::testing {

class OpenPanel {
  public:
    explicit OpenPanel(const ExampleBook &example)
        : store(std::make_unique<BookStore>(example.open())) {
        waitForCheck();
    }
    ~OpenPanel() {
        host.reset();
        store.reset();
        finishBackgroundWork();
    }

    // Shows the panel (a new view of it, as a switch to it makes) and gives
    // its own widget.
    template <class Panel> Panel *show(SidePanel panel) {
        host = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(host.get());
        layout->setContentsMargins(0, 0, 0, 0);
        frame = makePanel(panel, *store, host.get());
        layout->addWidget(frame);
        host->resize(380, 780);
        host->show();
        if (!QTest::qWaitForWindowExposed(host.get(), testing::patientMilliseconds()))
            ADD_FAILURE() << "the panel was not shown";
        settle();
        auto *view = qobject_cast<QScrollArea *>(frame);
        return view ? qobject_cast<Panel *>(view->widget()) : nullptr;
    }

    // Waits until no check runs.
    void waitForCheck() {
        EXPECT_TRUE(waitUntil([&] { return !store->checking(); }));
    }

    // Lets removed parts go and layouts settle.
    static void settle() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    std::unique_ptr<BookStore> store;
    std::unique_ptr<QWidget> host;
    QWidget *frame = nullptr;
};

// Whether a widget draws some of its pixels in about that colour (text in a
// colour of meaning: its strokes have that colour, its edges blend).
inline bool drawsIn(QWidget *widget, const QColor &colour) {
    QImage drawn = widget->grab().toImage();
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            QColor pixel = drawn.pixelColor(x, y);
            if (std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green()) +
                    std::abs(pixel.blue() - colour.blue()) <
                60)
                return true;
        }
    }
    return false;
}

// The messages of the store's versions, newest first.
inline std::vector<std::string> messages(const BookStore &store) {
    std::vector<std::string> list;
    for (const Version &version : store.versions())
        list.push_back(version.message);
    return list;
}

} // namespace plumet::testing
