#pragma once

#include <QObject>
#include <QPointer>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace plumet {

// The one way the application moves slow, synchronous work off the GUI
// thread: a check of the whole book, an AI request, a picture, an export, a
// status probe, a thumbnail or a canvas image. The job is ordinary blocking
// code that runs once on a worker thread; its value comes back to a
// continuation on the GUI thread. A job is never interrupted: a caller that
// can be superseded decides in the continuation whether the value still
// applies, and a continuation whose context object is gone is dropped, so a
// late result never reaches a destroyed window or store.
namespace Background {

// The class of a job: work the author waits for, or work that may lag behind
// (the page strip's thumbnails), which runs at a lower thread priority.
enum class QoS { userInitiated, utility };

// A type-erased, move-only piece of work.
class Task {
  public:
    virtual ~Task() = default;
    virtual void operator()() = 0;
};

namespace detail {

template <class Function> class TaskOf final : public Task {
  public:
    explicit TaskOf(Function function) : function_(std::move(function)) {}
    void operator()() override { function_(); }

  private:
    Function function_;
};

template <class Function> std::unique_ptr<Task> task(Function function) {
    return std::make_unique<TaskOf<Function>>(std::move(function));
}

// Queues the task on the pool of the class. Called on the GUI thread.
void start(QoS qos, std::unique_ptr<Task> task);

// Queues the task for the GUI thread, where it runs if `context` still exists.
void post(QPointer<const QObject> context, std::unique_ptr<Task> task);

} // namespace detail

// Hands `function` to the GUI thread, where it runs unless `context` is gone
// by then. Callable from any thread (a job's progress reports use it); the
// pointer must have been made on the GUI thread.
template <class Function> void post(QPointer<const QObject> context, Function function) {
    detail::post(std::move(context), detail::task(std::move(function)));
}

// Runs `job` (no arguments, any result, including none) once on a worker
// thread of the class's pool and calls `then` with its value on the GUI
// thread, unless `context` was destroyed meanwhile. Called on the GUI thread;
// returns at once. The job must not touch GUI-thread state and must not
// throw: a job that can fail returns an `Attempt` (see `attempt`).
template <class Job, class Then> void run(QoS qos, const QObject *context, Job job, Then then) {
    QPointer<const QObject> guard(context);
    detail::start(qos,
                  detail::task([guard, job = std::move(job), then = std::move(then)]() mutable {
                      if constexpr (std::is_void_v<std::invoke_result_t<Job &>>) {
                          job();
                          detail::post(guard, detail::task(std::move(then)));
                      } else {
                          auto value = job();
                          detail::post(guard, detail::task([then = std::move(then),
                                                            value = std::move(value)]() mutable {
                                           then(std::move(value));
                                       }));
                      }
                  }));
}

// Waits, blocking the calling (GUI) thread, until no job runs or is queued,
// at most `timeout`; true when none is left. Their results are delivered
// later by the event loop. For whoever must not go on while background work
// may still touch a folder (removing a working copy of a book).
bool waitForIdle(std::chrono::milliseconds timeout);

// True once the application has begun to quit: long jobs that loop (the
// picture pre-analysis) stop between their steps.
bool stopping();

// Ends the runner: no new job starts, the AI tools still running are ended
// with their process groups, the jobs that run are waited for and results not
// yet delivered are dropped. Runs by itself when the application object is
// destroyed; later calls do nothing.
void shutdown();

// The value of a job that may fail, or the message of the error that stopped
// it: exactly one of the two is present.
template <class T> struct Attempt {
    std::optional<T> value;
    std::string error;

    bool succeeded() const { return value.has_value(); }
};

// The message an error carries for the author (`what()`); never empty.
std::string messageOf(std::exception_ptr error);

// Calls `job` and keeps its value, or the message of what it threw.
template <class Job> auto attempt(Job &job) -> Attempt<std::invoke_result_t<Job &>> {
    try {
        return {job(), {}};
    } catch (...) {
        return {std::nullopt, messageOf(std::current_exception())};
    }
}

} // namespace Background

} // namespace plumet
