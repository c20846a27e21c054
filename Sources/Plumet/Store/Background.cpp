#include "Store/Background.hpp"

#include "AI/AITools.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <climits>

#include <sys/resource.h>
#include <unistd.h>

namespace plumet {

namespace {

// How much nicer than the rest of the process the utility threads run. Qt's
// thread priorities have no effect under Linux's normal scheduling policy, so
// the threads lower themselves with the per-thread nice value.
constexpr int utilityNiceness = 5;

void lowerThisThreadOnce() {
    thread_local bool lowered = false;
    if (lowered)
        return;
    lowered = true;
    errno = 0;
    int current = ::getpriority(PRIO_PROCESS, 0);
    if (errno == 0)
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), current + utilityNiceness);
}

class Runnable final : public QRunnable {
  public:
    Runnable(std::unique_ptr<Background::Task> task, bool lower)
        : task_(std::move(task)), lower_(lower) {
        setAutoDelete(true);
    }
    void run() override {
        if (lower_)
            lowerThisThreadOnce();
        (*task_)();
    }

  private:
    std::unique_ptr<Background::Task> task_;
    bool lower_;
};

// A result on its way to the GUI thread.
class Delivery final : public QEvent {
  public:
    static inline const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());

    Delivery(QPointer<const QObject> context, std::unique_ptr<Background::Task> task)
        : QEvent(type), context_(std::move(context)), task_(std::move(task)) {}

    void deliver() {
        if (context_)
            (*task_)();
    }

  private:
    QPointer<const QObject> context_;
    std::unique_ptr<Background::Task> task_;
};

// Lives on the GUI thread and runs the deliveries posted to it. Destroying it
// drops the deliveries still queued.
class Receiver final : public QObject {
  public:
    bool event(QEvent *event) override {
        if (event->type() != Delivery::type)
            return QObject::event(event);
        static_cast<Delivery *>(event)->deliver();
        return true;
    }
};

struct Runner {
    QThreadPool userInitiated;
    QThreadPool utility;
    Receiver receiver;
};

std::atomic<bool> ended{false};
// Made on first use on the GUI thread, ended by `shutdown`.
Runner *runner = nullptr;

Runner &theRunner() {
    if (!runner) {
        Q_ASSERT(QCoreApplication::instance());
        Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
        runner = new Runner;
        runner->utility.setThreadPriority(QThread::LowPriority);
        qAddPostRoutine(&Background::shutdown);
    }
    return *runner;
}

} // namespace

void Background::detail::start(QoS qos, std::unique_ptr<Task> task) {
    if (ended)
        return;
    Runner &pools = theRunner();
    bool utility = qos == QoS::utility;
    (utility ? pools.utility : pools.userInitiated).start(new Runnable(std::move(task), utility));
}

void Background::detail::post(QPointer<const QObject> context, std::unique_ptr<Task> task) {
    // The receiver outlives every job: `shutdown` waits for the jobs before
    // it goes.
    if (runner)
        QCoreApplication::postEvent(&runner->receiver,
                                    new Delivery(std::move(context), std::move(task)));
}

bool Background::waitForIdle(std::chrono::milliseconds timeout) {
    if (!runner)
        return true;
    // Jobs start only from the GUI thread, which waits here: once both pools
    // are done, nothing new can come.
    using Clock = std::chrono::steady_clock;
    auto until = Clock::now() + timeout;
    auto left = [&] {
        auto ms = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
        return static_cast<int>(std::clamp<long long>(ms, 0, INT_MAX));
    };
    return runner->userInitiated.waitForDone(left()) && runner->utility.waitForDone(left());
}

bool Background::stopping() { return ended; }

void Background::shutdown() {
    if (ended.exchange(true) || !runner)
        return;
    // A job waiting on an AI tool would otherwise hold the quit up for as
    // long as the tool's time-out.
    AITools::endRunningTools();
    runner->userInitiated.waitForDone();
    runner->utility.waitForDone();
    delete runner;
    runner = nullptr;
}

std::string Background::messageOf(std::exception_ptr error) {
    std::string message;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &exception) {
        message = exception.what();
    } catch (...) {
    }
    return message.empty() ? "Something failed without saying why." : message;
}

} // namespace plumet
