#pragma once

// Runs the built `twik` end to end: each test gets a temporary folder with
// its own home, temporary and working folders, and the tool sees only those
// (plus a fixed time zone and git kept away from the machine's settings).

#include "Platform/Process.hpp"

#include "Support/TemporaryFolder.hpp"
#include "Support/TestDeadline.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace twik::testing {

namespace fs = std::filesystem;

// How one run of the tool ended.
struct Outcome {
    std::string out;
    std::string err;
    int status = -1;

    // Standard output split at newlines; every line the tool prints ends in one.
    std::vector<std::string> lines() const {
        std::vector<std::string> result;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);)
            result.push_back(line);
        return result;
    }
};

inline std::ostream &operator<<(std::ostream &os, const Outcome &run) {
    return os << "status " << run.status << "\n--- stdout\n"
              << run.out << "--- stderr\n"
              << run.err;
}

// One picture of a sample book, for scripts that bring pictures in.
inline fs::path samplePicture(const std::string &name) {
    return fs::path(PLUMET_EXAMPLES_DIR) / "a-tiny-seed" / "images" / name;
}

class TwikTest : public ::testing::Test {
  protected:
    TwikTest() {
        plumet::testing::startTestClock();
        fs::create_directories(home());
        fs::create_directories(tmp());
        fs::create_directories(work());
    }

    fs::path home() const { return folder_ / "home"; }
    fs::path tmp() const { return folder_ / "tmp"; }
    fs::path work() const { return folder_ / "work"; }

    // Runs twik with the arguments in the working folder; the tool (and
    // whatever it started) is killed once `stopAfter` is up, else at the
    // test's deadline.
    Outcome twik(std::vector<std::string> arguments,
                 std::optional<std::string> input = std::nullopt,
                 plumet::ProcessEnvironment extra = {},
                 std::optional<std::chrono::milliseconds> stopAfter = std::nullopt) const {
        plumet::ProcessRequest request;
        request.program = TWIK_PROGRAM;
        request.arguments = std::move(arguments);
        if (!launcher_.empty()) {
            request.arguments.insert(request.arguments.begin(), request.program);
            request.arguments.insert(request.arguments.begin(), launcher_.begin() + 1,
                                     launcher_.end());
            request.program = launcher_.front();
        }
        request.workingDirectory = work().string();
        request.environment = {{"HOME", home().string()}, {"TMPDIR", tmp().string()},
                               {"PATH", "/usr/bin:/bin"}, {"TZ", "UTC0"},
                               {"LANG", "C.UTF-8"},       {"GIT_CONFIG_NOSYSTEM", "1"}};
        // A sanitizer build's settings (its leak suppressions) reach the tool
        // too, without the list of suppressions used on its standard error.
        for (const char *name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
            if (const char *value = std::getenv(name))
                request.environment[name] = value;
        }
        if (request.environment.count("LSAN_OPTIONS"))
            request.environment["LSAN_OPTIONS"] += ":print_suppressions=0";
        for (auto &[name, value] : extra)
            request.environment[name] = value;
        request.input = std::move(input);
        request.timeout = stopAfter.value_or(plumet::testing::patience());
        request.killGrace = std::chrono::milliseconds(100);
        auto result = plumet::Process::run(request);
        return {result.output, result.errorOutput, result.exitStatus.value_or(-1)};
    }

    // A new book "book" in the working folder, with the given script run on
    // it when there is one; the test stops when either step fails.
    fs::path makeBook(const std::string &script = {}, std::vector<std::string> options = {}) {
        std::vector<std::string> arguments{"new", "book", "--title", "Fox"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        Outcome made = twik(arguments);
        EXPECT_EQ(made.status, 0) << made;
        if (!script.empty()) {
            Outcome ran = twik({"run", "book", "-"}, script);
            EXPECT_EQ(ran.status, 0) << ran;
        }
        return work() / "book";
    }

    // A script that gives the new book two pictures and a text on page 2.
    static std::string picturesScript() {
        return "image p01 " + samplePicture("01.jpg").string() + "\nimage p02 " +
               samplePicture("02.jpg").string() +
               "\ntext p02 <<<\nWangari loved being outside.\n>>>\n";
    }

    // Makes a file (or folder) of the test's unreadable for the twik this
    // test runs. Permissions do not bind the superuser, who reads every file:
    // a test run by it has twik run as another user, who owns everything of
    // the test but that file, as an author would own their book. Skips the
    // test where no other user can be taken.
    void makeUnreadable(const fs::path &file) {
        if (::geteuid() != 0) {
            fs::permissions(file, fs::perms::none);
            return;
        }
        if (!fs::exists("/usr/bin/setpriv"))
            GTEST_SKIP() << "setpriv (util-linux) runs twik as another user";
        constexpr unsigned other = 54321;
        ASSERT_EQ(::lchown(folder_.path().c_str(), other, other), 0);
        for (const auto &entry : fs::recursive_directory_iterator(folder_.path()))
            ASSERT_EQ(::lchown(entry.path().c_str(), other, other), 0);
        ASSERT_EQ(::lchown(file.c_str(), 0, 0), 0);
        fs::permissions(file, fs::is_directory(file)
                                  ? fs::perms::owner_all
                                  : fs::perms::owner_read | fs::perms::owner_write);
        launcher_ = {"/usr/bin/setpriv", "--reuid=" + std::to_string(other),
                     "--regid=" + std::to_string(other), "--clear-groups"};
    }

    // Everything of the test this user's again, readable, once twik ran as
    // another (`makeUnreadable`): git works only in a repository of its own
    // user's.
    void giveBack() {
        for (const auto &entry : fs::recursive_directory_iterator(
                 folder_.path(), fs::directory_options::skip_permission_denied)) {
            ASSERT_EQ(::lchown(entry.path().c_str(), ::geteuid(), ::getegid()), 0);
            if (entry.is_directory() && !entry.is_symlink())
                fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
        }
        ASSERT_EQ(::lchown(folder_.path().c_str(), ::geteuid(), ::getegid()), 0);
    }

    plumet::testing::TemporaryFolder folder_;
    // A program that starts twik, with its own arguments before twik's path
    // (a test that runs twik as another user); empty: twik starts itself.
    std::vector<std::string> launcher_;
};

} // namespace twik::testing
