#pragma once

#include <deque>
#include <future>
#include <optional>
#include <utility>

namespace plumet::Exporter {

// Runs `count` items through three steps: `prepare` on the calling thread in
// order, `work` on up to `threads` threads at once, and `consume` on the
// calling thread in order. At most `threads` items are in flight, so memory
// stays bounded; the result is the same as running everything on one thread.
// An exception from any step ends the run and is passed on once the items in
// flight are done.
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
    struct InFlight {
        Job job;
        std::future<Output> output;
    };
    std::deque<InFlight> queue;
    auto drainOne = [&] {
        InFlight item = std::move(queue.front());
        queue.pop_front();
        Output out = item.output.get();
        consume(item.job, out);
    };
    for (int i = 0; i < count; ++i) {
        if (int(queue.size()) >= threads)
            drainOne();
        InFlight item{prepare(i), {}};
        // The job lives in the queue entry; the worker gets its own copy so
        // that moving queue entries never touches what a thread reads.
        item.output =
            std::async(std::launch::async, [&work, job = item.job]() mutable { return work(job); });
        queue.push_back(std::move(item));
    }
    while (!queue.empty())
        drainOne();
}

} // namespace plumet::Exporter
