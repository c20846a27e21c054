/*
 * Counts calls to reached() from all threads and, when the environment asks for it, kills the
 * process at the chosen call. A test hook, when one is set, runs at the start of every call,
 * before the count.
 */
#include "Platform/CrashPoint.hpp"

#include <atomic>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <signal.h>

namespace plumet::CrashPoint {

namespace {

std::once_flag readOnce;
// Written only inside call_once, which makes the value visible to every thread that passes through
// call_once afterwards.
long crashAt = 0; // 0: never
std::atomic<long> reachedCount{0};

std::mutex hookMutex;
std::function<void()> testHook;
// A per-thread flag, so a hook that itself reaches a point does not run again on that thread.
// Other threads still run the hook.
thread_local bool inHook = false;

void readSetting() {
    const char *text = std::getenv("PLUMET_CRASH_AT_STEP");
    if (!text)
        return;
    long value = 0;
    auto [end, error] = std::from_chars(text, text + std::strlen(text), value);
    if (error == std::errc() && *end == '\0' && value > 0)
        crashAt = value;
}

void runHook() {
    if (inHook)
        return;
    std::function<void()> hook;
    {
        std::lock_guard lock(hookMutex);
        // Copies the hook under the lock and calls it outside the lock, so a hook that calls
        // setHook does not deadlock.
        hook = testHook;
    }
    if (!hook)
        return;
    inHook = true;
    try {
        hook();
    } catch (...) {
        // Clears the flag before rethrowing, so the next point on this thread runs the hook again.
        inHook = false;
        throw;
    }
    inHook = false;
}

} // namespace

void reached() {
    runHook();
    std::call_once(readOnce, readSetting);
    // With N = 3, the third call kills the process. Later counts never equal N again. SIGKILL
    // cannot be caught, so no destructors or flushes run.
    if (crashAt > 0 && ++reachedCount == crashAt)
        ::raise(SIGKILL);
}

void setHook(std::function<void()> hook) {
    std::lock_guard lock(hookMutex);
    testHook = std::move(hook);
}

} // namespace plumet::CrashPoint
