#include "Desktop/QuitSignals.hpp"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace plumet {

namespace {

// Written by the signal handler, read on the GUI thread: the only thing a
// handler may safely do is write a byte.
int wakeWrite = -1;

void onSignal(int) {
    char byte = 1;
    [[maybe_unused]] auto written = ::write(wakeWrite, &byte, 1);
}

} // namespace

void Desktop::quitOnTerminationSignals() {
    int fds[2];
    if (wakeWrite >= 0 || ::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    wakeWrite = fds[1];
    auto *notifier =
        new QSocketNotifier(fds[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [fd = fds[0]] {
        char bytes[16];
        while (::read(fd, bytes, sizeof bytes) > 0) {
        }
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

} // namespace plumet
