// The export pipeline's three steps: the result in order whatever the
// workers' timing, never more items worked on at once than workers nor more
// in flight than twice that, and an exception from any step passed on.
#include "Base/OrderedPipeline.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace plumet {
namespace {

struct Pipeline {
    std::vector<int> consumed;
    std::atomic<int> inFlight = 0;
    std::atomic<int> mostInFlight = 0;
    std::atomic<int> working = 0;
    std::atomic<int> mostWorking = 0;
    int prepared = 0;
};

// Item i takes longer the smaller i is, so that later items finish first.
void runItems(Pipeline &run, int count, int threads, int failAt = -1, const char *failIn = "") {
    auto prepare = [&](int i) {
        if (i == failAt && std::string(failIn) == "prepare")
            throw std::runtime_error("prepare");
        ++run.prepared;
        ++run.inFlight;
        return i;
    };
    auto work = [&](int &i) {
        run.mostInFlight = std::max(run.mostInFlight.load(), run.inFlight.load());
        int now = ++run.working;
        run.mostWorking = std::max(run.mostWorking.load(), now);
        std::this_thread::sleep_for(std::chrono::milliseconds((count - i) % 4));
        --run.working;
        if (i == failAt && std::string(failIn) == "work")
            throw std::runtime_error("work");
        return i * 10;
    };
    auto consume = [&](int &i, int &out) {
        --run.inFlight;
        if (i == failAt && std::string(failIn) == "consume")
            throw std::runtime_error("consume");
        EXPECT_EQ(out, i * 10);
        run.consumed.push_back(i);
    };
    runOrdered(count, threads, prepare, work, consume);
}

TEST(OrderedPipeline, ConsumesInOrderWithAtMostThreadsWorking) {
    for (int threads : {1, 3, 8}) {
        SCOPED_TRACE(threads);
        Pipeline run;
        runItems(run, 20, threads);
        std::vector<int> expected(20);
        for (int i = 0; i < 20; ++i)
            expected[std::size_t(i)] = i;
        EXPECT_EQ(run.consumed, expected);
        EXPECT_LE(run.mostWorking.load(), threads);
        EXPECT_LE(run.mostInFlight.load(), 2 * threads);
    }
    Pipeline none;
    runItems(none, 0, 4);
    EXPECT_TRUE(none.consumed.empty());
}

TEST(OrderedPipeline, AnExceptionFromAnyStepEndsTheRunAndIsPassedOn) {
    for (const char *step : {"prepare", "work", "consume"}) {
        for (int threads : {1, 4}) {
            SCOPED_TRACE(std::string(step) + " on " + std::to_string(threads));
            Pipeline run;
            try {
                runItems(run, 30, threads, 5, step);
                ADD_FAILURE() << "no exception";
            } catch (const std::runtime_error &error) {
                EXPECT_EQ(std::string(error.what()), step);
            }
            // Only items before the failing one were consumed, in order: all
            // of them when a worker's or the consumer's step failed (a failing
            // `prepare` comes before the items in flight are taken in).
            std::vector<int> before{0, 1, 2, 3, 4};
            if (std::string(step) == "prepare")
                before.resize(std::min(before.size(), run.consumed.size()));
            EXPECT_EQ(run.consumed, before);
            EXPECT_LE(run.prepared, 5 + 2 * threads);
        }
    }
}

} // namespace
} // namespace plumet
