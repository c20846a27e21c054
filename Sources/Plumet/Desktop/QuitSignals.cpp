#include "Desktop/QuitSignals.hpp"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace plumet {

namespace {

// Written by the signal handler, read on the GUI thread: the only thing a
// handler may safely do is write a byte.
int wakeWrite = -1;

// The road a caught signal takes, set on the GUI thread.
QPointer<const QObject> roadContext;
std::function<void()> road;

// The handler may interrupt any code between a failed call and its look at
// errno: it leaves errno as it found it, whatever its write did (a full pipe
// sets EAGAIN).
void onSignal(int) {
    int saved = errno;
    char byte = 1;
    [[maybe_unused]] auto written = ::write(wakeWrite, &byte, 1);
    errno = saved;
}

// Signals that come together ask once. The quit may put a question up and
// wait for the author in a loop of its own: it runs from the event loop, not
// inside this notifier, so that a signal that comes meanwhile is taken too,
// and the road decides what it means while the question is up.
void takeSignals(int fd) {
    char bytes[16];
    while (::read(fd, bytes, sizeof bytes) > 0) {
    }
    if (!roadContext || !road) {
        QCoreApplication::quit();
        return;
    }
    QTimer::singleShot(0, roadContext.data(), [quit = road] { quit(); });
}

} // namespace

void Desktop::quitOnTerminationSignals() {
    int fds[2];
    if (wakeWrite >= 0 || ::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    wakeWrite = fds[1];
    auto *notifier =
        new QSocketNotifier(fds[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [fd = fds[0]] { takeSignals(fd); });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

void Desktop::sendQuitSignalsTo(const QObject *context, std::function<void()> quit) {
    roadContext = context;
    road = std::move(quit);
}

} // namespace plumet
