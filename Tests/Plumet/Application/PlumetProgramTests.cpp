// The built Plumet program, started as a desktop starts it (offscreen here):
// it comes up, and the signals that end a session or a terminal's Ctrl+C make
// it quit through its event loop, cleanly and quietly.
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The signals the process catches, from /proc/<pid>/status.
unsigned long long caughtSignals(qint64 pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) == 0)
            return std::stoull(line.substr(7), nullptr, 16);
    }
    return 0;
}

unsigned long long bit(int signal) { return 1ull << (signal - 1); }

TEST(PlumetProgram, QuitsCleanlyOnTheSignalsThatEndASession) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        QProcess plumet;
        plumet.start(PLUMET_PROGRAM, {});
        ASSERT_TRUE(plumet.waitForStarted(10000)) << signal;
        unsigned long long wanted = bit(SIGTERM) | bit(SIGINT) | bit(SIGHUP);
        auto until = std::chrono::steady_clock::now() + 30s;
        while ((caughtSignals(plumet.processId()) & wanted) != wanted &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(10ms);
        ASSERT_EQ(caughtSignals(plumet.processId()) & wanted, wanted) << signal;

        ::kill(static_cast<pid_t>(plumet.processId()), signal);
        ASSERT_TRUE(plumet.waitForFinished(30000)) << signal;
        EXPECT_EQ(plumet.exitStatus(), QProcess::NormalExit) << signal;
        EXPECT_EQ(plumet.exitCode(), 0) << signal;
        EXPECT_EQ(plumet.readAllStandardError().toStdString(), "") << signal;
    }
}

} // namespace
