#pragma once

// A test that needs the application without its modules (the picture
// analysis above all), as a copy of the program outside its build and
// install places is: the test program runs one of its tests again as such a
// copy. That test is registered only in the copy (`outsideTheBuild`), so
// that it never runs where the modules load.

#include "Support/TestDeadline.hpp"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace plumet::testing {

inline constexpr const char *outsideTheBuildVariable = "PLUMET_TEST_OUTSIDE_BUILD";

// True in the copy that `runOutsideTheBuild` started.
inline bool outsideTheBuild() { return std::getenv(outsideTheBuildVariable) != nullptr; }

struct OutsideRun {
    bool finished = false;
    int exitCode = -1;
    std::string output;
};

// Copies this test program into the test's temporary folder and runs the
// test named `suite.name` there; what it printed, and how it ended.
inline OutsideRun runOutsideTheBuild(const std::string &test) {
    namespace fs = std::filesystem;
    fs::path self = fs::read_symlink("/proc/self/exe");
    fs::path copy = fs::temp_directory_path() / "elsewhere" / self.filename();
    fs::create_directories(copy.parent_path());
    fs::copy_file(self, copy, fs::copy_options::overwrite_existing);

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(outsideTheBuildVariable, "1");
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QString::fromStdString(copy.string()),
                {QString::fromStdString("--gtest_filter=" + test)});
    OutsideRun run;
    run.finished = child.waitForFinished(testing::patientMilliseconds());
    if (!run.finished)
        child.kill();
    run.exitCode = child.exitCode();
    run.output = child.readAll().toStdString();
    return run;
}

} // namespace plumet::testing
