#pragma once

// Permissions do not bind the superuser, who reads every file, and the
// tests run as it in CI. A test of what this user may not read runs itself
// again, when the superuser runs it, as another user in a process of its own
// (setpriv), with a private world of its own, as the command-line tool's
// tests run the tool; and passes or fails with it.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

namespace plumet::testing {

// True when the test ran as another user in a process of its own: the caller
// returns at once, and the test passed when that run passed. False when this
// process is the one to run it in, an ordinary user's.
inline bool ranAsAnotherUser() {
    if (::geteuid() != 0)
        return false;
    const char *setpriv = "/usr/bin/setpriv";
    if (!std::filesystem::exists(setpriv)) {
        ADD_FAILURE() << "setpriv (util-linux) runs the test as another user";
        return true;
    }
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(test->test_suite_name()) + "." + test->name();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The other user makes its own world under a folder open to every user.
    environment.insert("TMPDIR", "/tmp");
    QProcess run;
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(setpriv, {"--reuid=54321", "--regid=54321", "--clear-groups",
                        QString::fromStdString(std::filesystem::read_symlink("/proc/self/exe")),
                        QString::fromStdString("--gtest_filter=" + name)});
    const bool ended = run.waitForFinished(240'000);
    const std::string said = run.readAll().toStdString();
    EXPECT_TRUE(ended) << "the run as another user did not end\n" << said;
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << said;
    EXPECT_EQ(run.exitCode(), 0) << said;
    EXPECT_NE(said.find("[  PASSED  ] 1 test."), std::string::npos) << said;
    return true;
}

} // namespace plumet::testing
