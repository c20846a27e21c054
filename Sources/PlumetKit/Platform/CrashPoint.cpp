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
long crashAt = 0; // 0: never
std::atomic<long> reachedCount{0};

void readSetting() {
    const char *text = std::getenv("PLUMET_CRASH_AT_STEP");
    if (!text)
        return;
    long value = 0;
    auto [end, error] = std::from_chars(text, text + std::strlen(text), value);
    if (error == std::errc() && *end == '\0' && value > 0)
        crashAt = value;
}

} // namespace

void reached() {
    std::call_once(readOnce, readSetting);
    if (crashAt > 0 && ++reachedCount == crashAt)
        ::raise(SIGKILL);
}

} // namespace plumet::CrashPoint
