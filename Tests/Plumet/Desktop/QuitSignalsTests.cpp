// The quit signals' handler: it leaves errno as the code it interrupted had
// it, also when its own write fails, and signals that come together, even
// more than the wake-up pipe holds, ask to quit once.
#include "Desktop/QuitSignals.hpp"

#include "Plumet/Support/StoreTesting.hpp"

#include <QCoreApplication>
#include <QObject>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

namespace plumet {
namespace {

TEST(QuitSignals, TheHandlerLeavesErrnoAsItFoundIt) {
    Desktop::quitOnTerminationSignals();
    QObject scope;
    int asked = 0;
    Desktop::sendQuitSignalsTo(&scope, [&] { ++asked; });

    // A signal whose write succeeds, and, once the pipe is full (the event
    // loop has not run to empty it), signals whose writes fail.
    struct Case {
        const char *name;
        int sent;
    };
    for (const Case &c : {Case{"the write succeeds", 1}, Case{"the pipe is full", 70000}}) {
        for (int i = 1; i < c.sent; ++i)
            ::raise(SIGHUP);
        errno = EDOM;
        ::raise(SIGTERM);
        EXPECT_EQ(errno, EDOM) << c.name;
    }

    // However many came, the application is asked once to quit.
    ASSERT_TRUE(testing::waitUntil([&] { return asked > 0; }));
    QTest::qWait(100);
    EXPECT_EQ(asked, 1);
}

} // namespace
} // namespace plumet
