#pragma once

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <list>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace plumet {

// Runs `count` items through three steps: `prepare` on the calling thread in
// order, `work` on up to `threads` threads at once, and `consume` on the
// calling thread in order. At most `threads` items are worked on at once and
// twice as many are in flight, so memory stays bounded, and an item slower
// than the rest holds up neither the workers nor the items after it (they
// wait for it done, only to be consumed); the result is the same as running
// everything on one thread.
// An exception from any step ends the run and is passed on once the items in
// flight are done.
//
// The workers are one crew of threads for the whole run, so that what a
// worker's memory allocator keeps from one item serves its next one.
template <class Prepare, class Work, class Consume>
void runOrdered(int count, int threads, Prepare prepare, Work work, Consume consume) {
    using Job = decltype(prepare(0));
    using Output = decltype(work(std::declval<Job &>()));
    if (threads <= 1) {
        for (int i = 0; i < count; ++i) {
            Job job = prepare(i);
            Output out = work(job);
            consume(job, out);
        }
        return;
    }

    struct Item {
        Job job;
        std::optional<Output> output;
        std::exception_ptr error;
        bool done = false;
    };
    struct Shared {
        std::mutex lock;
        std::condition_variable jobReady;
        std::condition_variable jobDone;
        std::list<Item> items;      // in order; list entries never move
        std::deque<Item *> waiting; // items no worker has taken yet
        bool stopping = false;
    } shared;

    auto worker = [&shared, &work] {
        std::unique_lock guard(shared.lock);
        for (;;) {
            shared.jobReady.wait(guard, [&] { return shared.stopping || !shared.waiting.empty(); });
            if (shared.stopping)
                return;
            Item *item = shared.waiting.front();
            shared.waiting.pop_front();
            guard.unlock();
            // The worker has its own copy of the job: `consume` sees the job
            // as `prepare` made it.
            std::optional<Output> output;
            std::exception_ptr error;
            try {
                Job job = item->job;
                output.emplace(work(job));
            } catch (...) {
                error = std::current_exception();
            }
            guard.lock();
            item->output = std::move(output);
            item->error = error;
            item->done = true;
            shared.jobDone.notify_all();
        }
    };

    // Stops and joins the crew however the run ends; declared after `shared`,
    // so the workers are gone before what they write to.
    struct Crew {
        Shared &shared;
        std::vector<std::thread> threads;
        ~Crew() {
            {
                std::lock_guard guard(shared.lock);
                shared.stopping = true;
            }
            shared.jobReady.notify_all();
            for (std::thread &thread : threads)
                thread.join();
        }
    } crew{shared, {}};
    for (int i = 0; i < std::min(threads, count); ++i)
        crew.threads.emplace_back(worker);

    const int window = 2 * threads;
    int inFlight = 0;
    auto drainOne = [&] {
        std::unique_lock guard(shared.lock);
        shared.jobDone.wait(guard, [&] { return shared.items.front().done; });
        Item item = std::move(shared.items.front());
        shared.items.pop_front();
        guard.unlock();
        --inFlight;
        if (item.error)
            std::rethrow_exception(item.error);
        consume(item.job, *item.output);
    };
    for (int i = 0; i < count; ++i) {
        if (inFlight >= window)
            drainOne();
        Job job = prepare(i);
        {
            std::lock_guard guard(shared.lock);
            shared.items.push_back(Item{std::move(job), std::nullopt, nullptr, false});
            shared.waiting.push_back(&shared.items.back());
        }
        ++inFlight;
        shared.jobReady.notify_one();
    }
    while (inFlight > 0)
        drainOne();
}

} // namespace plumet
