// The main of every application test program. Each test process (ctest runs
// one per test) gets a world of its own before anything else runs: a fresh
// owner-only folder holding its home, settings, runtime, cache, data, state
// and temporary folders, pointed to by HOME and the XDG variables and TMPDIR, so
// no test reads or writes the machine's own settings or sees another test's
// files; git keeps away from the system's configuration; Qt draws offscreen
// on one screen of 1440 x 900 at 96 dots per inch, so window sizes are the
// same on every machine, unless PLUMET_TEST_PLATFORM names another platform
// (a run on an X server of its own, started for the test, names "xcb").
// The QApplication exists before the first test and is gone, with the
// background work it waited for, before the folder is removed.
#include "Support/TestDeadline.hpp"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

class PrivateWorld {
  public:
    PrivateWorld() {
        const char *parent = std::getenv("TMPDIR");
        std::string pattern =
            (fs::path(parent && *parent ? parent : "/tmp") / "plumet-app-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make the test's private folder");
        root_ = pattern;
        set("HOME", "home");
        set("XDG_CONFIG_HOME", "config");
        set("XDG_RUNTIME_DIR", "runtime");
        set("XDG_CACHE_HOME", "cache");
        set("XDG_DATA_HOME", "data");
        set("XDG_STATE_HOME", "state");
        set("TMPDIR", "tmp");
        fs::path screens = root_ / "screens.json";
        std::ofstream(screens) << R"({"screens": [{"name": "s1", "x": 0, "y": 0, "width": 1440,)"
                               << R"( "height": 900, "physicalWidth": 380, "physicalHeight": 240,)"
                               << R"( "logicalDpi": 96}]})";
        std::string platform = "offscreen:configfile=" + screens.string();
        if (const char *asked = std::getenv("PLUMET_TEST_PLATFORM"); asked && *asked)
            platform = asked;
        ::setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
        ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    }
    ~PrivateWorld() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    PrivateWorld(const PrivateWorld &) = delete;
    PrivateWorld &operator=(const PrivateWorld &) = delete;

  private:
    void set(const char *variable, const char *folder) {
        fs::path path = root_ / folder;
        if (::mkdir(path.c_str(), 0700) != 0)
            throw std::runtime_error("cannot make " + path.string());
        ::setenv(variable, path.c_str(), 1);
    }

    fs::path root_;
};

// Each test starts with a state folder of its own. The conversations kept
// there belong to a book's first version, which the example books of one
// program share, made alike within a second: a test run in the same process
// after another would find that one's conversation as its own.
class OwnStateFolder : public ::testing::EmptyTestEventListener {
  public:
    void OnTestStart(const ::testing::TestInfo &) override {
        const char *state = std::getenv("XDG_STATE_HOME");
        if (!state)
            return;
        if (!base_)
            base_ = fs::path(state);
        fs::path own = *base_ / ("test-" + std::to_string(++count_));
        if (::mkdir(own.c_str(), 0700) == 0)
            ::setenv("XDG_STATE_HOME", own.c_str(), 1);
    }

  private:
    std::optional<fs::path> base_;
    int count_ = 0;
};

// Every wait of a test ends by that test's deadline, counted from its start.
class TestClockStart : public ::testing::EmptyTestEventListener {
  public:
    void OnTestStart(const ::testing::TestInfo &) override { plumet::testing::startTestClock(); }
};

} // namespace

int main(int argc, char **argv) {
    PrivateWorld world;
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(
        std::make_unique<OwnStateFolder>().release());
    ::testing::UnitTest::GetInstance()->listeners().Append(
        std::make_unique<TestClockStart>().release());
    int status = 0;
    {
        QApplication application(argc, argv);
        status = RUN_ALL_TESTS();
    }
    return status;
}
