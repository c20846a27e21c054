#pragma once

#include "Platform/FileSystem.hpp"

#include <chrono>
#include <thread>

namespace plumet::testing {

// Stamps read as a file system that keeps times in steps of `step`
// nanoseconds gives them, while in scope.
class CoarseFileTimes {
  public:
    explicit CoarseFileTimes(long long step) { FileSystem::setStampResolution(step); }
    ~CoarseFileTimes() { FileSystem::setStampResolution(1); }
    CoarseFileTimes(const CoarseFileTimes &) = delete;
    CoarseFileTimes &operator=(const CoarseFileTimes &) = delete;
};

// Sleeps until a step of `step` nanoseconds since 1970 has just begun.
inline void waitForAFreshStep(long long step) {
    using namespace std::chrono;
    long long now = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    std::this_thread::sleep_for(nanoseconds(step - now % step + 20'000'000));
}

} // namespace plumet::testing
