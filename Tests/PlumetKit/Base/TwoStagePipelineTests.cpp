// The two-step runner of a batch's analyses: every item through both steps
// once with its own halfway result, the first step going on while the second
// waits, never more halfway results held than allowed, and an exception from
// either step passed on without the run hanging.
#include "Base/TwoStagePipeline.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace plumet {
namespace {

using namespace std::chrono_literals;

// Counts what runs at once. Items divisible by 7 give no halfway result.
struct Counters {
    std::mutex lock;
    std::vector<int> seconds; // the second step's halfway values, as met
    int firstNow = 0, mostFirst = 0;
    int secondNow = 0, mostSecond = 0;

    static void enter(int &now, int &most) { most = std::max(most, ++now); }
};

TEST(TwoStagePipeline, EveryItemGoesThroughBothStepsWithinTheLimits) {
    struct Case {
        int count, firstThreads, secondThreads, mostHeld;
    };
    for (Case c : {Case{0, 3, 2, 4}, Case{1, 3, 2, 4}, Case{30, 1, 1, 1}, Case{30, 6, 3, 12},
                   Case{30, 4, 2, 2}, Case{30, 2, 5, 30}}) {
        SCOPED_TRACE(std::to_string(c.count) + " items, " + std::to_string(c.firstThreads) + "+" +
                     std::to_string(c.secondThreads) + " threads, " + std::to_string(c.mostHeld) +
                     " held");
        Counters run;
        auto first = [&](int i) -> std::optional<int> {
            {
                std::lock_guard guard(run.lock);
                Counters::enter(run.firstNow, run.mostFirst);
            }
            // Later items finish first, so that the second step meets them
            // out of order.
            std::this_thread::sleep_for(std::chrono::microseconds(100 * ((c.count - i) % 4)));
            std::lock_guard guard(run.lock);
            --run.firstNow;
            if (i % 7 == 0)
                return std::nullopt;
            return i * 10;
        };
        auto second = [&](int i, int halfway) {
            {
                std::lock_guard guard(run.lock);
                Counters::enter(run.secondNow, run.mostSecond);
                EXPECT_EQ(halfway, i * 10);
                run.seconds.push_back(halfway);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(100 * (i % 3)));
            std::lock_guard guard(run.lock);
            --run.secondNow;
        };
        runInTwoStages(c.count, c.firstThreads, c.secondThreads, c.mostHeld, first, second);

        std::vector<int> expected;
        for (int i = 0; i < c.count; ++i)
            if (i % 7 != 0)
                expected.push_back(i * 10);
        std::sort(run.seconds.begin(), run.seconds.end());
        EXPECT_EQ(run.seconds, expected);
        EXPECT_LE(run.mostFirst, std::min(c.firstThreads, c.mostHeld));
        EXPECT_LE(run.mostSecond, c.secondThreads);
    }
}

// The second step of every item waits until the first step of all of them is
// done, as analyses wait for an engine still being made: with room for all
// halfway results the run gets through; with room for 3 the first step stops
// at 3 beyond the one the waiting second step holds, until it is let go.
TEST(TwoStagePipeline, TheFirstStepGoesOnWhileTheSecondWaitsAsFarAsTheRoomAllows) {
    for (int mostHeld : {12, 3}) {
        SCOPED_TRACE(mostHeld);
        const int count = 12;
        std::mutex lock;
        std::condition_variable changed;
        int firstsDone = 0;
        bool open = false;
        std::atomic<int> secondsDone = 0;
        auto first = [&](int i) -> std::optional<int> {
            std::lock_guard guard(lock);
            ++firstsDone;
            changed.notify_all();
            return i;
        };
        auto second = [&](int, int) {
            std::unique_lock guard(lock);
            // A runner that stopped the first step here would never open the
            // gate: the test fails rather than hang.
            bool opened = changed.wait_for(guard, 10s, [&] { return open || firstsDone == count; });
            EXPECT_TRUE(opened);
            ++secondsDone;
        };
        std::thread run([&] { runInTwoStages(count, 4, 1, mostHeld, first, second); });
        if (mostHeld < count) {
            std::unique_lock guard(lock);
            changed.wait_for(guard, 10s, [&] { return firstsDone >= mostHeld + 1; });
            guard.unlock();
            std::this_thread::sleep_for(50ms);
            guard.lock();
            EXPECT_EQ(firstsDone, mostHeld + 1);
            open = true;
            changed.notify_all();
        }
        run.join();
        EXPECT_EQ(firstsDone, count);
        EXPECT_EQ(secondsDone.load(), count);
    }
}

TEST(TwoStagePipeline, AnExceptionFromEitherStepEndsTheRunAndIsPassedOn) {
    for (std::string step : {"first", "second"}) {
        for (int threads : {1, 4}) {
            SCOPED_TRACE(step + " on " + std::to_string(threads));
            std::atomic<int> firsts = 0;
            auto first = [&](int i) -> std::optional<int> {
                ++firsts;
                if (step == "first" && i == 5)
                    throw std::runtime_error("first");
                // Slow enough after the failing item that a runner which
                // went on would be seen to.
                if (i > 5)
                    std::this_thread::sleep_for(2ms);
                return i;
            };
            auto second = [&](int i, int) {
                if (step == "second" && i == 5)
                    throw std::runtime_error("second");
            };
            try {
                runInTwoStages(100, threads, threads, 2 * threads, first, second);
                ADD_FAILURE() << "no exception";
            } catch (const std::runtime_error &error) {
                EXPECT_EQ(std::string(error.what()), step);
            }
            // Items are no longer begun once the failure is known.
            EXPECT_LT(firsts.load(), 50);
        }
    }
}

} // namespace
} // namespace plumet
