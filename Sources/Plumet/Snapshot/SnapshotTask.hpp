#pragma once

#include "Store/Background.hpp"

#include <QCoreApplication>
#include <QTimer>

#include <coroutine>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace plumet {

// A step of the window snapshot mode that waits: a coroutine on the GUI
// thread that suspends at each `co_await` and is resumed from the event
// loop, so that while it waits the windows lay out and draw and the store's
// background results arrive. Nothing ever blocks the event loop. A task
// starts when it is awaited; what it throws reaches whoever awaits it.
class SnapshotTask {
  public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct promise_type {
        std::coroutine_handle<> continuation;
        std::exception_ptr error;

        SnapshotTask get_return_object() { return SnapshotTask(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        // At its end the task hands the thread straight to its awaiter.
        auto final_suspend() noexcept {
            struct ResumeAwaiter {
                bool await_ready() noexcept { return false; }
                std::coroutine_handle<> await_suspend(Handle done) noexcept {
                    std::coroutine_handle<> next = done.promise().continuation;
                    return next ? next : std::noop_coroutine();
                }
                void await_resume() noexcept {}
            };
            return ResumeAwaiter{};
        }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };

    SnapshotTask(SnapshotTask &&other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    SnapshotTask &operator=(SnapshotTask &&) = delete;
    ~SnapshotTask() {
        if (handle_)
            handle_.destroy();
    }

    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiter) noexcept {
        handle_.promise().continuation = awaiter;
        return handle_;
    }
    void await_resume() const {
        if (handle_.promise().error)
            std::rethrow_exception(handle_.promise().error);
    }

  private:
    explicit SnapshotTask(Handle handle) : handle_(handle) {}

    Handle handle_;
};

// The outermost coroutine of the mode: it runs as soon as it is called and
// nobody awaits it. It must not let anything escape.
struct DetachedSnapshotRun {
    struct promise_type {
        DetachedSnapshotRun get_return_object() noexcept { return {}; }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_never final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { std::terminate(); }
    };
};

// `co_await Pause{ms}`: the task sleeps that long, to the millisecond, while
// the event loop runs; 0 or less goes on at once.
struct Pause {
    int milliseconds = 0;

    bool await_ready() const noexcept { return milliseconds <= 0; }
    void await_suspend(std::coroutine_handle<> task) const {
        QTimer::singleShot(milliseconds, Qt::PreciseTimer, QCoreApplication::instance(),
                           [task] { task.resume(); });
    }
    void await_resume() const noexcept {}
};

// `co_await InBackground(qos, job)`: runs the job on a worker thread of the
// class's pool and resumes the task with its value on the GUI thread. The
// job must not throw (wrap it with `Background::attempt`).
template <class Job> class InBackground {
  public:
    using Value = std::invoke_result_t<Job &>;

    InBackground(Background::QoS qos, Job job) : qos_(qos), job_(std::move(job)) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> task) {
        Background::run(qos_, QCoreApplication::instance(), std::move(job_),
                        [this, task](Value value) {
                            value_ = std::move(value);
                            task.resume();
                        });
    }
    Value await_resume() { return std::move(*value_); }

  private:
    Background::QoS qos_;
    Job job_;
    std::optional<Value> value_;
};

} // namespace plumet
