#pragma once

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace plumet {

// Runs `count` items through two steps on two crews of threads: `first(i)` on
// up to `firstThreads` at once, giving an optional halfway result, and
// `second(i, halfway)` on up to `secondThreads` at once, in whatever order the
// first step finishes items. For work whose second step waits on something
// scarce (the second crew's size of it): the first crew gets on with the
// other items meanwhile, but never holds more than `mostHeld` halfway results
// (those being made and those not yet taken), so memory stays bounded. An
// item whose first step gives nothing has no second step.
// An exception from either step stops both crews from starting items and is
// passed on once the items begun are done.
template <class First, class Second>
void runInTwoStages(int count, int firstThreads, int secondThreads, int mostHeld, First first,
                    Second second) {
    using Halfway = typename decltype(first(0))::value_type;
    struct Shared {
        std::mutex lock;
        std::condition_variable changed;
        std::deque<std::pair<int, Halfway>> waiting; // first step done, second not begun
        int next = 0;                                // the next item for the first step
        int firstRunning = 0;
        std::exception_ptr error;
    } shared;
    const int held = std::max(1, mostHeld);

    // Runs `step` outside the lock; its exception, the first one, ends the run.
    auto fail = [&shared](std::exception_ptr error) {
        if (!shared.error)
            shared.error = std::move(error);
    };
    auto unlocked = [&fail](std::unique_lock<std::mutex> &guard, auto &&step) {
        guard.unlock();
        try {
            step();
        } catch (...) {
            guard.lock();
            fail(std::current_exception());
            return;
        }
        guard.lock();
    };
    auto firstWorker = [&] {
        std::unique_lock guard(shared.lock);
        for (;;) {
            shared.changed.wait(guard, [&] {
                return shared.error || shared.next >= count ||
                       int(shared.waiting.size()) + shared.firstRunning < held;
            });
            if (shared.error || shared.next >= count)
                break;
            int i = shared.next++;
            ++shared.firstRunning;
            std::optional<Halfway> halfway;
            unlocked(guard, [&] { halfway = first(i); });
            --shared.firstRunning;
            if (halfway)
                shared.waiting.emplace_back(i, std::move(*halfway));
            shared.changed.notify_all();
        }
        shared.changed.notify_all();
    };
    auto secondWorker = [&] {
        std::unique_lock guard(shared.lock);
        for (;;) {
            shared.changed.wait(guard, [&] {
                return shared.error || !shared.waiting.empty() ||
                       (shared.next >= count && shared.firstRunning == 0);
            });
            if (shared.error || shared.waiting.empty())
                break;
            std::pair<int, Halfway> item = std::move(shared.waiting.front());
            shared.waiting.pop_front();
            // Room for one more halfway result.
            shared.changed.notify_all();
            unlocked(guard, [&] { second(item.first, std::move(item.second)); });
            shared.changed.notify_all();
        }
        shared.changed.notify_all();
    };

    // A crew thread that cannot start ends the run as a failing step
    // would: the other crew might otherwise wait for it forever.
    std::vector<std::thread> crews;
    try {
        for (int t = 0; t < std::min(std::max(1, firstThreads), count); ++t)
            crews.emplace_back(firstWorker);
        for (int t = 0; t < std::min(std::max(1, secondThreads), count); ++t)
            crews.emplace_back(secondWorker);
    } catch (...) {
        std::lock_guard guard(shared.lock);
        fail(std::current_exception());
        shared.changed.notify_all();
    }
    for (std::thread &thread : crews)
        thread.join();
    if (shared.error)
        std::rethrow_exception(shared.error);
}

} // namespace plumet
