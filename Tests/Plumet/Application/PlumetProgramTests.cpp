// The built Plumet program, started as a desktop starts it (offscreen here):
// it comes up, and the signals that end a session or a terminal's Ctrl+C make
// it quit through its event loop, cleanly and quietly, also when its settings
// file is something it must not read; a copy outside its build and install
// places lacks its picture analysis and says so instead of ending.
#include "Plumet/Support/StoreTesting.hpp"

#include <QProcess>
#include <QProcessEnvironment>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include <sys/stat.h>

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
        ASSERT_TRUE(plumet.waitForStarted(plumet::testing::patientMilliseconds())) << signal;
        unsigned long long wanted = bit(SIGTERM) | bit(SIGINT) | bit(SIGHUP);
        auto until = plumet::testing::testDeadline();
        while ((caughtSignals(plumet.processId()) & wanted) != wanted &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(10ms);
        ASSERT_EQ(caughtSignals(plumet.processId()) & wanted, wanted) << signal;

        ::kill(static_cast<pid_t>(plumet.processId()), signal);
        ASSERT_TRUE(plumet.waitForFinished(plumet::testing::patientMilliseconds())) << signal;
        EXPECT_EQ(plumet.exitStatus(), QProcess::NormalExit) << signal;
        EXPECT_EQ(plumet.exitCode(), 0) << signal;
        EXPECT_EQ(plumet.readAllStandardError().toStdString(), "") << signal;
    }
}

// A copy of the program outside the build tree, where no install put the
// picture analysis module: opening a book (without the analyses of a
// ".cache" folder) makes the checks fail, which must not end the program.
TEST(PlumetProgram, AMissingPictureAnalysisModuleDoesNotEndIt) {
    namespace fs = std::filesystem;
    plumet::testing::ExampleBook example(2);
    ASSERT_FALSE(fs::exists(example.root() / ".cache"));
    fs::path copy = fs::temp_directory_path() / "elsewhere" / "Plumet";
    fs::create_directories(copy.parent_path());
    fs::copy_file(PLUMET_PROGRAM, copy);

    QProcess plumet;
    plumet.start(QString::fromStdString(copy.string()),
                 {QString::fromStdString(example.root().string())});
    ASSERT_TRUE(plumet.waitForStarted(plumet::testing::patientMilliseconds()));
    EXPECT_FALSE(plumet.waitForFinished(8000)) << plumet.readAllStandardError().toStdString();
    ::kill(static_cast<pid_t>(plumet.processId()), SIGTERM);
    ASSERT_TRUE(plumet.waitForFinished(plumet::testing::patientMilliseconds()));
    EXPECT_EQ(plumet.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(plumet.exitCode(), 0);
    EXPECT_THAT(plumet.readAllStandardError().toStdString(),
                ::testing::Not(::testing::HasSubstr("terminate called")));
}

// A settings file the program must not read: it starts with the default
// settings, says so, quits on SIGTERM and leaves the file as it found it.
TEST(PlumetProgram, StartsWithDefaultsBesideASettingsFileItMustNotRead) {
    namespace fs = std::filesystem;
    struct Case {
        const char *name;
        std::function<void(const fs::path &)> make;
        std::function<bool(const fs::path &)> unchanged;
    };
    const Case cases[] = {
        {"a FIFO", [](const fs::path &file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
         [](const fs::path &file) { return fs::is_fifo(file); }},
        {"a file of two megabytes",
         [](const fs::path &file) {
             std::ofstream(file) << "[plumet]\nai=claude\n";
             fs::resize_file(file, 2 << 20);
         },
         [](const fs::path &file) { return fs::file_size(file) == 2u << 20; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fs::path config = fs::path(std::getenv("XDG_CONFIG_HOME")) / "unreadable";
        fs::remove_all(config);
        fs::create_directories(config / "talewick");
        fs::path file = config / "talewick/settings.ini";
        c.make(file);

        QProcess plumet;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString(config.string()));
        plumet.setProcessEnvironment(environment);
        plumet.start(PLUMET_PROGRAM, {});
        ASSERT_TRUE(plumet.waitForStarted(plumet::testing::patientMilliseconds()));
        QByteArray said;
        auto until = plumet::testing::testDeadline();
        while (!said.contains("default settings") && std::chrono::steady_clock::now() < until) {
            plumet.waitForReadyRead(100);
            said += plumet.readAllStandardError();
        }
        ::kill(static_cast<pid_t>(plumet.processId()), SIGTERM);
        bool ended = plumet.waitForFinished(plumet::testing::patientMilliseconds());
        if (!ended) {
            plumet.kill();
            plumet.waitForFinished(10000);
        }
        said += plumet.readAllStandardError();
        EXPECT_TRUE(ended) << "deaf to SIGTERM";
        EXPECT_EQ(plumet.exitCode(), 0);
        EXPECT_EQ(said.toStdString(),
                  "Talewick: the settings file " + file.string() +
                      " is not a regular file of at most 1 MB; starting with the default "
                      "settings, and changes to them are not kept\n");
        EXPECT_TRUE(c.unchanged(file));
    }
}

} // namespace
