/*
 * These tests drive a background runner: run takes a priority class, a context object, a job and a
 * continuation for the job's value. They expect the job to run off the GUI thread and the
 * continuation on it, and the continuation to be dropped once the context is gone. attempt turns a
 * job's value or thrown error into a value with an error text. post sends work back to the GUI
 * thread through a guarded pointer. Tests wait with waitUntil or finishBackgroundWork before
 * checking.
 */
#include "Store/Background.hpp"

#include "Plumet/Support/StoreTesting.hpp"

#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace plumet {
namespace {

using namespace std::chrono_literals;
using Background::QoS;
using testing::finishBackgroundWork;
using testing::waitUntil;

TEST(Background, JobRunsOnceOffTheGUIThreadAndItsValueComesBackOnIt) {
    QObject context;
    // These are atomic because the job writes them on a worker thread while the test thread reads
    // them.
    std::atomic<int> calls = 0;
    std::atomic<bool> jobOnGUIThread = true;
    // A plain bool is enough here, because only the continuation writes it and it is expected on
    // the GUI thread.
    bool thenOnGUIThread = false;
    std::optional<std::vector<std::string>> received;
    Background::run(
        QoS::userInitiated, &context,
        [&] {
            ++calls;
            jobOnGUIThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            return std::vector<std::string>{"a", "b"};
        },
        [&](std::vector<std::string> value) {
            thenOnGUIThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            received = std::move(value);
        });
    ASSERT_TRUE(waitUntil([&] { return received.has_value(); }));
    EXPECT_EQ(*received, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(jobOnGUIThread);
    EXPECT_TRUE(thenOnGUIThread);
}

// Empty values and failures held in a value reach the caller as they are.
TEST(Background, EmptyValuesAndFailuresArriveUnchanged) {
    QObject context;
    std::optional<std::optional<int>> nothing;
    std::optional<Background::Attempt<int>> failed;
    std::optional<Background::Attempt<int>> succeeded;
    bool voidJobDone = false;
    Background::run(
        QoS::utility, &context, [] { return std::optional<int>(); },
        [&](std::optional<int> value) { nothing = value; });
    Background::run(
        QoS::userInitiated, &context,
        [] {
            // The job throws, and attempt is expected to keep the exception's what() text as the
            // error.
            auto job = []() -> int { throw std::runtime_error("Cannot write /x.pdf"); };
            return Background::attempt(job);
        },
        [&](Background::Attempt<int> value) { failed = value; });
    Background::run(
        QoS::userInitiated, &context,
        [] {
            auto job = [] { return 7; };
            return Background::attempt(job);
        },
        [&](Background::Attempt<int> value) { succeeded = value; });
    // A job with no value pairs with a continuation that takes no argument.
    Background::run(
        QoS::userInitiated, &context, [] {}, [&] { voidJobDone = true; });
    ASSERT_TRUE(waitUntil([&] { return nothing && failed && succeeded && voidJobDone; }));
    EXPECT_EQ(*nothing, std::nullopt);
    EXPECT_FALSE(failed->succeeded());
    EXPECT_EQ(failed->error, "Cannot write /x.pdf");
    EXPECT_TRUE(succeeded->succeeded());
    EXPECT_EQ(succeeded->value, 7);
}

TEST(Background, AnErrorWithoutAMessageStillGetsOne) {
    // what() returns an empty text, and the throw of 42 below is no std::exception at all. Both
    // must still leave a non-empty error.
    struct Silent : std::exception {
        const char *what() const noexcept override { return ""; }
    };
    auto throwsSilently = []() -> int { throw Silent(); };
    auto throwsNonException = []() -> int { throw 42; };
    for (const auto &attempt :
         {Background::attempt(throwsSilently), Background::attempt(throwsNonException)}) {
        EXPECT_FALSE(attempt.succeeded());
        EXPECT_FALSE(attempt.error.empty());
    }
}

// Two jobs started one after the other run at the same time: each waits
// until the other has started.
TEST(Background, JobsStartedTogetherRunTogether) {
    QObject context;
    std::mutex mutex;
    std::condition_variable changed;
    int started = 0;
    int met = 0;
    // Each job counts itself in and then waits up to 10s for the count to reach 2. If the jobs ran
    // one after another, the first would time out and return false, and met would stop at 1.
    auto job = [&] {
        std::unique_lock lock(mutex);
        ++started;
        changed.notify_all();
        return changed.wait_for(lock, 10s, [&] { return started == 2; });
    };
    for (int i = 0; i < 2; ++i)
        Background::run(QoS::userInitiated, &context, job, [&](bool together) { met += together; });
    ASSERT_TRUE(waitUntil([&] { return met == 2; }));
}

// Thumbnails give way to the work the author waits for.
TEST(Background, UtilityJobsRunAtALowerPriority) {
    QObject context;
    // On Linux, getpriority with a thread id reads that thread's nice value. Run inside a job, it
    // gives the worker thread's value; a higher nice value means a lower priority.
    auto niceness = [] { return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())); };
    int own = niceness();
    std::optional<int> utility, userInitiated;
    Background::run(QoS::utility, &context, niceness, [&](int value) { utility = value; });
    Background::run(QoS::userInitiated, &context, niceness,
                    [&](int value) { userInitiated = value; });
    ASSERT_TRUE(waitUntil([&] { return utility && userInitiated; }));
    // Utility work must run nicer than the test's own thread, while user-initiated work keeps the
    // same niceness.
    EXPECT_GT(*utility, own);
    EXPECT_EQ(*userInitiated, own);
}

// A result that arrives after its window or store has gone is dropped; the
// job itself still runs to its end.
TEST(Background, ResultForADestroyedContextIsDropped) {
    auto context = std::make_unique<QObject>();
    std::atomic<bool> jobEnded = false;
    bool delivered = false;
    std::mutex gate;
    // The test holds the gate, so the job blocks until the context has been destroyed. Its value
    // can then only arrive after the context is gone.
    std::unique_lock hold(gate);
    Background::run(
        QoS::userInitiated, context.get(),
        [&] {
            std::lock_guard wait(gate);
            jobEnded = true;
            return 1;
        },
        [&](int) { delivered = true; });
    // The context is destroyed first and the job released after, so the result always comes too
    // late.
    context.reset();
    hold.unlock();
    finishBackgroundWork();
    EXPECT_TRUE(jobEnded);
    EXPECT_FALSE(delivered);
}

TEST(Background, PostRunsOnTheGUIThreadOnlyWhileItsContextLives) {
    auto kept = std::make_unique<QObject>();
    auto gone = std::make_unique<QObject>();
    std::vector<std::string> ran;
    // QPointer turns null when its object is destroyed; post is expected to look at the guard
    // before it runs the work.
    QPointer<const QObject> keptGuard(kept.get()), goneGuard(gone.get());
    Background::run(
        QoS::utility, kept.get(),
        [&] {
            Background::post(keptGuard, [&] { ran.push_back("kept"); });
            Background::post(goneGuard, [&] { ran.push_back("gone"); });
        },
        [] {});
    // The "gone" context is destroyed before finishBackgroundWork, and only the "kept" post is
    // expected to run.
    gone.reset();
    finishBackgroundWork();
    EXPECT_EQ(ran, std::vector<std::string>{"kept"});
}

} // namespace
} // namespace plumet
