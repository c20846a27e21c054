#include "Platform/Process.hpp"

#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace plumet {
namespace {

using namespace std::chrono_literals;

ProcessRequest shell(std::string script, std::vector<std::string> extra = {}) {
    ProcessRequest request;
    request.program = "/bin/sh";
    request.arguments = {"-c", std::move(script), "sh"};
    request.arguments.insert(request.arguments.end(), extra.begin(), extra.end());
    request.environment = {{"PATH", "/usr/bin:/bin"}};
    return request;
}

TEST(Process, PassesArgumentsVerbatimWithoutAShell) {
    std::vector<std::string> arguments = {"two words", "$HOME", "a;b", "'quoted'", "", "*", "-n"};
    auto result =
        Process::run(shell("for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done", arguments));
    EXPECT_EQ(result.output, "[two words]\n[$HOME]\n[a;b]\n['quoted']\n[]\n[*]\n[-n]\n");
    EXPECT_TRUE(result.succeeded());
}

TEST(Process, ReportsExitStatusOrSignal) {
    struct Case {
        const char *script;
        std::optional<int> status;
        std::optional<int> signal;
    };
    const Case cases[] = {
        {"exit 0", 0, std::nullopt},
        {"exit 3", 3, std::nullopt},
        {"kill -TERM $$", std::nullopt, SIGTERM},
        {"kill -KILL $$", std::nullopt, SIGKILL},
    };
    for (const auto &c : cases) {
        auto result = Process::run(shell(c.script));
        EXPECT_EQ(result.exitStatus, c.status) << c.script;
        EXPECT_EQ(result.signal, c.signal) << c.script;
        EXPECT_EQ(result.succeeded(), c.status == 0) << c.script;
        EXPECT_FALSE(result.timedOut) << c.script;
    }
}

TEST(Process, KeepsStandardOutputAndErrorApart) {
    auto result = Process::run(shell("printf out; printf err >&2; printf more"));
    EXPECT_EQ(result.output, "outmore");
    EXPECT_EQ(result.errorOutput, "err");
}

TEST(Process, GivesTheChildExactlyTheEnvironmentAsked) {
    setenv("PLUMET_TEST_LEAK", "leaked", 1);
    ProcessRequest request;
    request.program = "/usr/bin/env";
    request.environment = {{"ONLY", "this one"}, {"ALSO", "a=b"}};
    auto result = Process::run(request);
    unsetenv("PLUMET_TEST_LEAK");
    EXPECT_EQ(result.output, "ALSO=a=b\nONLY=this one\n");

    setenv("PLUMET_TEST_SEEN", "yes", 1);
    auto current = Process::currentEnvironment();
    unsetenv("PLUMET_TEST_SEEN");
    EXPECT_EQ(current["PLUMET_TEST_SEEN"], "yes");
}

TEST(Process, RunsInTheWorkingFolderAsked) {
    testing::TemporaryFolder folder;
    auto request = shell("pwd -P");
    request.workingDirectory = folder.path().string();
    auto result = Process::run(request);
    EXPECT_EQ(result.output, std::filesystem::canonical(folder.path()).string() + "\n");
}

TEST(Process, FailsToStartWithTheSystemsError) {
    ProcessRequest missing;
    missing.program = "/nonexistent/program";
    try {
        Process::run(missing);
        FAIL() << "a missing program started";
    } catch (const std::system_error &error) {
        EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
    }

    auto badFolder = shell("true");
    badFolder.workingDirectory = "/nonexistent/folder";
    EXPECT_THROW(Process::run(badFolder), std::system_error);
}

// A child that fills one pipe while we wait on the other would hang a reader
// that drains the streams one after the other.
TEST(Process, DrainsBothStreamsTogether) {
    auto request = shell("head -c 3000000 /dev/zero >&2; head -c 3000000 /dev/zero; "
                         "head -c 3000000 /dev/zero >&2");
    request.timeout = 60s;
    auto result = Process::run(request);
    EXPECT_EQ(result.output.size(), 3000000u);
    EXPECT_EQ(result.errorOutput.size(), 6000000u);
    EXPECT_TRUE(result.succeeded());
}

TEST(Process, OutputPastItsLimitIsCutAndTheChildEndsOnItsNextWrite) {
    // Endless output: the child ends only because its output is closed.
    for (bool timed : {false, true}) {
        SCOPED_TRACE(timed ? "with a time-out" : "without one");
        auto request = shell("yes 0123456789; echo ended >&2");
        request.outputLimit = 100000;
        if (timed)
            request.timeout = 60s;
        auto result = Process::run(request);
        EXPECT_TRUE(result.outputCut);
        EXPECT_EQ(result.output.size(), 100000u);
        EXPECT_EQ(result.output.substr(0, 22), "0123456789\n0123456789\n");
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.errorOutput, "ended\n")
            << "the shell went on once the closed output ended its writer";
    }
    // Output up to the limit is whole.
    auto request = shell("printf 0123456789");
    request.outputLimit = 10;
    auto result = Process::run(request);
    EXPECT_FALSE(result.outputCut);
    EXPECT_EQ(result.output, "0123456789");
    EXPECT_TRUE(result.succeeded());
}

TEST(Process, FeedsLargeInputWhileReadingOutput) {
    std::string input;
    for (int i = 0; i < 400000; ++i)
        input += "line " + std::to_string(i) + "\n";
    auto request = shell("cat; echo done >&2");
    request.input = input;
    request.timeout = 60s;
    auto result = Process::run(request);
    EXPECT_EQ(result.output, input);
    EXPECT_EQ(result.errorOutput, "done\n");
}

TEST(Process, SurvivesAChildThatLeavesItsInputUnread) {
    auto request = shell("exit 4");
    request.input = std::string(8 << 20, 'x');
    auto result = Process::run(request);
    EXPECT_EQ(result.exitStatus, 4);
}

TEST(Process, ChildWithoutInputReadsNothing) {
    auto result = Process::run(shell("cat; echo end"));
    EXPECT_EQ(result.output, "end\n");
}

static bool gone(pid_t pid) {
    for (int i = 0; i < 100; ++i) {
        if (::kill(pid, 0) != 0 && errno == ESRCH)
            return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

TEST(Process, TimeOutEndsTheWholeProcessGroup) {
    auto request = shell("sleep 30 & echo $!; wait");
    request.timeout = 300ms;
    auto started = std::chrono::steady_clock::now();
    auto result = Process::run(request);
    auto took = std::chrono::steady_clock::now() - started;
    EXPECT_TRUE(result.timedOut);
    EXPECT_FALSE(result.succeeded());
    EXPECT_EQ(result.signal, SIGTERM);
    EXPECT_LT(took, 10s);
    pid_t grandchild = std::stoi(result.output);
    EXPECT_TRUE(gone(grandchild)) << "the background child outlived the time-out";
}

TEST(Process, TimeOutKillsAChildThatIgnoresTermination) {
    auto request = shell("trap '' TERM; echo ready; while :; do sleep 1; done");
    request.timeout = 300ms;
    request.killGrace = 300ms;
    auto result = Process::run(request);
    EXPECT_TRUE(result.timedOut);
    EXPECT_EQ(result.signal, SIGKILL);
    EXPECT_EQ(result.output, "ready\n");
}

// A child that hands its output pipes to something it leaves running, or
// closes them and runs on, must not hold the caller past what it asked for.
TEST(Process, WhatAChildLeavesBehindEndsSoonAfterItWhenAsked) {
    auto request = shell("sleep 30 & echo $!; exit 5");
    request.timeout = 60s;
    request.lingerAfterExit = 200ms;
    auto started = std::chrono::steady_clock::now();
    auto result = Process::run(request);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    EXPECT_EQ(result.exitStatus, 5);
    EXPECT_FALSE(result.timedOut);
    EXPECT_TRUE(gone(std::stoi(result.output))) << "the leftover outlived its parent";
}

TEST(Process, TimeOutHoldsForAChildThatClosesItsOutputs) {
    auto request = shell("echo early; exec >&- 2>&-; sleep 30");
    request.timeout = 300ms;
    request.killGrace = 300ms;
    auto started = std::chrono::steady_clock::now();
    auto result = Process::run(request);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    EXPECT_TRUE(result.timedOut);
    EXPECT_EQ(result.output, "early\n");
}

TEST(Process, QuickChildWithATimeOutIsNotKeptWaiting) {
    auto request = shell("echo hi");
    request.timeout = 60s;
    auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(Process::run(request).output, "hi\n");
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
}

// The output handed over as it comes: every byte once, in order, on the
// caller's thread, the result's own output left empty; the limit holds for
// a sink as for the gathered output.
TEST(Process, HandsTheOutputToASinkAsItComes) {
    struct Case {
        const char *name;
        std::optional<std::chrono::milliseconds> timeout;
        std::optional<std::size_t> limit;
        std::size_t expected;
    };
    const Case cases[] = {
        {"without a time-out", std::nullopt, std::nullopt, 3000000},
        {"with a time-out", 60s, std::nullopt, 3000000},
        {"cut at a limit", std::nullopt, 1000001, 1000001},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Numbered lines, so that a chunk lost, doubled or out of order shows.
        auto request = shell("seq 1 500000 | head -c 3000000; echo ended >&2");
        request.timeout = c.timeout;
        request.outputLimit = c.limit;
        std::string expected = Process::run(shell("seq 1 500000 | head -c 3000000")).output;
        ASSERT_EQ(expected.size(), 3000000u);
        std::string received;
        std::size_t chunks = 0;
        bool otherThread = false;
        const auto caller = std::this_thread::get_id();
        ProcessStreams streams;
        streams.output = [&](std::string_view chunk) {
            EXPECT_FALSE(chunk.empty());
            received += chunk;
            ++chunks;
            otherThread = otherThread || std::this_thread::get_id() != caller;
        };
        auto result = Process::run(request, streams);
        EXPECT_EQ(received, expected.substr(0, c.expected));
        EXPECT_GT(chunks, 1u) << "handed over whole";
        EXPECT_FALSE(otherThread);
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(result.outputCut, c.limit.has_value());
        EXPECT_EQ(result.errorOutput, "ended\n") << "the shell went on after its pipeline";
    }
}

// The input written by a producer in chunks, on a thread of its own, while
// the output is read: neither side waits on the other.
TEST(Process, FeedsTheInputFromAProducerInChunks) {
    std::string expected;
    for (int i = 0; i < 400000; ++i)
        expected += "line " + std::to_string(i) + "\n";
    for (bool timed : {false, true}) {
        SCOPED_TRACE(timed ? "with a time-out" : "without one");
        auto request = shell("cat; echo done >&2");
        if (timed)
            request.timeout = 60s;
        std::atomic<bool> ownThread{false};
        const auto caller = std::this_thread::get_id();
        ProcessStreams streams;
        streams.input = [&](const ProcessStreams::Write &write) {
            ownThread = std::this_thread::get_id() != caller;
            for (std::size_t at = 0; at < expected.size(); at += 4099)
                write(std::string_view(expected).substr(at, 4099));
        };
        auto result = Process::run(request, streams);
        EXPECT_TRUE(ownThread);
        EXPECT_EQ(result.output, expected);
        EXPECT_EQ(result.errorOutput, "done\n");
        EXPECT_TRUE(result.succeeded());
    }
}

// A child that stops reading ends the producer's writes, not the run: the
// producer learns it from the write it is in, and the run reports the child
// as it ended.
TEST(Process, AProducerLearnsThatItsChildStoppedReading) {
    auto request = shell("head -c 10; exit 3");
    bool told = false;
    ProcessStreams streams;
    streams.input = [&](const ProcessStreams::Write &write) {
        const std::string chunk(65536, 'x');
        try {
            for (int i = 0; i < 1000; ++i)
                write(chunk);
        } catch (const ProcessInputClosed &) {
            told = true;
            throw;
        }
    };
    auto result = Process::run(request, streams);
    EXPECT_TRUE(told);
    EXPECT_EQ(result.output, "xxxxxxxxxx");
    EXPECT_EQ(result.exitStatus, 3);
}

// A producer that fails half way has its child killed before the child sees
// the end of its input, whether or not the child still holds its outputs:
// a child that acted on the end of a cut input would take it for whole.
TEST(Process, AChildWhoseProducerFailsNeverSeesTheEndOfItsInput) {
    struct Case {
        const char *name;
        const char *script;
        bool timed;
    };
    const Case cases[] = {
        {"reading", "cat > \"$1/got\"; touch \"$1/whole\"", false},
        {"reading, with a time-out", "cat > \"$1/got\"; touch \"$1/whole\"", true},
        {"its outputs closed", "exec >&- 2>&-; cat > \"$1/got\"; touch \"$1/whole\"", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testing::TemporaryFolder folder;
        auto request = shell(c.script, {folder.path().string()});
        if (c.timed)
            request.timeout = 60s;
        ProcessStreams streams;
        streams.input = [&](const ProcessStreams::Write &write) {
            write("the first half");
            // The child has taken the first half in before the failure.
            for (int i = 0; i < 500 && testing::readFile(folder / "got") != "the first half"; ++i)
                std::this_thread::sleep_for(10ms);
            throw std::runtime_error("the source went away");
        };
        auto started = std::chrono::steady_clock::now();
        try {
            Process::run(request, streams);
            ADD_FAILURE() << "the producer's failure was not reported";
        } catch (const std::runtime_error &error) {
            EXPECT_STREQ(error.what(), "the source went away");
        }
        EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
        EXPECT_EQ(testing::readFile(folder / "got"), "the first half");
        EXPECT_FALSE(std::filesystem::exists(folder / "whole")) << "the child saw its input end";
    }
}

// A sink that throws ends the run at once with its error, and the child
// with it (its whole group, with a time-out), however much it had to write.
TEST(Process, ASinkThatThrowsEndsTheChild) {
    for (bool timed : {false, true}) {
        SCOPED_TRACE(timed ? "with a time-out" : "without one");
        auto request = shell("echo $$; sleep 30 & echo $!; exec yes");
        if (timed)
            request.timeout = 60s;
        std::string seen;
        ProcessStreams streams;
        streams.output = [&](std::string_view chunk) {
            seen += chunk;
            if (seen.size() > 100000)
                throw std::runtime_error("no room for more");
        };
        auto started = std::chrono::steady_clock::now();
        EXPECT_THROW(Process::run(request, streams), std::runtime_error);
        EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
        std::size_t lineEnd = seen.find('\n');
        pid_t child = std::stoi(seen.substr(0, lineEnd));
        pid_t leftBehind = std::stoi(seen.substr(lineEnd + 1));
        EXPECT_TRUE(gone(child)) << "the child outlived its sink";
        if (timed)
            EXPECT_TRUE(gone(leftBehind)) << "its group outlived its sink";
        else
            ::kill(leftBehind, SIGKILL);
    }
}

// A child that dies half way through its output is reported as it ended,
// with what it wrote until then.
TEST(Process, AChildThatDiesMidStreamIsReported) {
    std::size_t received = 0;
    ProcessStreams streams;
    streams.output = [&](std::string_view chunk) { received += chunk.size(); };
    auto result =
        Process::run(shell("head -c 200000 /dev/zero; kill -KILL $$; echo after"), streams);
    EXPECT_EQ(received, 200000u);
    EXPECT_EQ(result.signal, SIGKILL);
    EXPECT_FALSE(result.succeeded());
}

TEST(Process, TakesItsInputFromOnePlaceOnly) {
    auto request = shell("cat");
    request.input = "text";
    ProcessStreams streams;
    streams.input = [](const ProcessStreams::Write &write) { write("more"); };
    EXPECT_THROW(Process::run(request, streams), std::invalid_argument);
}

TEST(Process, ChildInheritsNeitherStrayDescriptorsNorSignalSettings) {
    int stray = ::open("/dev/null", O_RDONLY); // deliberately without close-on-exec
    ASSERT_GE(stray, 0);
    auto oldPipe = std::signal(SIGPIPE, SIG_IGN);
    sigset_t blocked, previous;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &blocked, &previous);

    // The signal settings are grep's own, which it has from the shell: the
    // shell's status shows all signals blocked for the moment it starts grep.
    auto result =
        Process::run(shell("ls /proc/$$/fd; grep -E '^Sig(Ign|Blk)' /proc/self/status", {}));

    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    std::signal(SIGPIPE, oldPipe);
    ::close(stray);

    EXPECT_EQ(result.output.find("\n" + std::to_string(stray) + "\n"), std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("SigBlk:\t0000000000000000"), std::string::npos) << result.output;
    // The shell ignores nothing that we ignored (SIGPIPE is bit 13).
    auto ignored = result.output.substr(result.output.find("SigIgn:\t") + 8, 16);
    EXPECT_EQ(std::stoull(ignored, nullptr, 16) & (1ull << (SIGPIPE - 1)), 0u) << result.output;
}

} // namespace
} // namespace plumet
