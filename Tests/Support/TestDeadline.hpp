#pragma once

// One bound for every wait of a test. ctest ends a test that runs past its
// TIMEOUT without a word of why, and waits that each took a bound of their
// own could add up past it. So every wait of a test shares the test's
// deadline: the moment the test started, plus the time ctest gives it
// (PLUMET_TEST_TIMEOUT, in seconds, set where the TIMEOUT is), less a margin
// in which the message of the wait that saw no event is written and the test
// ends. Past the deadline a wait gives up at once, so that a test ends with
// the message of its first wait that never saw its event.

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace plumet::testing {

using TestClock = std::chrono::steady_clock;

// The time ctest gives a test of these programs, unless the environment
// says otherwise (a test program run by hand).
inline constexpr std::chrono::seconds defaultTestTimeout{300};
// Kept back from the deadline: the failed wait's message and the test's
// teardown (which waits for the background work it started).
inline constexpr std::chrono::seconds reportingMargin{30};

inline TestClock::time_point &testStart() {
    static TestClock::time_point start = TestClock::now();
    return start;
}

// Starts the clock of the test that begins now (the test programs' main, or
// their fixture, calls it as each test starts).
inline void startTestClock() { testStart() = TestClock::now(); }

// The time ctest gives the running test.
inline std::chrono::seconds testTimeout() {
    const char *given = std::getenv("PLUMET_TEST_TIMEOUT");
    long long seconds = 0;
    if (!given || std::from_chars(given, given + std::strlen(given), seconds).ec != std::errc() ||
        seconds <= 0)
        return defaultTestTimeout;
    return std::chrono::seconds(seconds);
}

// When every wait of the running test has ended.
inline TestClock::time_point testDeadline() {
    return testStart() + testTimeout() - reportingMargin;
}

// How long a wait of the running test may still take: until its deadline,
// nothing once that has passed.
inline std::chrono::milliseconds patience() {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(testDeadline() - TestClock::now());
    return std::max(left, std::chrono::milliseconds(0));
}
// The same for Qt's waits, counted in milliseconds.
inline int patientMilliseconds() { return static_cast<int>(patience().count()); }

} // namespace plumet::testing
