#pragma once

// A book window as the shell shows it: a store over a real book made from
// the sample book, in a QMainWindow of 1280 x 780 with the BookWindow as its
// central widget, shown on the offscreen screen.

#include "Plumet/Support/StoreTesting.hpp"
#include "Window/BookWindow.hpp"

#include <QMainWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace plumet::testing {

class OpenWindow {
  public:
    explicit OpenWindow(const ExampleBook &example, std::optional<SidePanel> panel = std::nullopt,
                        QSize size = QSize(1280, 780))
        : store(std::make_unique<BookStore>(example.open())) {
        main = std::make_unique<QMainWindow>();
        content =
            panel ? new BookWindow(*store, *panel, main.get()) : new BookWindow(*store, main.get());
        main->setCentralWidget(content);
        main->resize(size);
        main->move(40, 40);
        main->show();
        if (!QTest::qWaitForWindowExposed(main.get(), testing::patientMilliseconds()))
            ADD_FAILURE() << "the book window was not shown";
        QCoreApplication::processEvents();
    }
    ~OpenWindow() {
        main.reset();
        finishBackgroundWork();
    }

    std::unique_ptr<BookStore> store;
    std::unique_ptr<QMainWindow> main;
    BookWindow *content = nullptr;
};

} // namespace plumet::testing
