#pragma once

#include <chrono>
#include <cmath>
#include <string>

namespace plumet {

// One recorded version of a book folder.
struct Version {
    // A git commit hash or an 8-digit snapshot id.
    std::string id;
    // When it was made (git: the committer time, whole seconds).
    std::chrono::system_clock::time_point date;
    // The message it was committed with (git: its subject line).
    std::string message;

    bool operator==(const Version &) const = default;
};

// Whether a date of so many seconds since 1970 fits a version's date: the
// clock counts nanoseconds in 64 bits, about the years 1678 to 2261. A log
// entry dated outside is damaged; converting it would overflow.
inline bool isVersionDate(double seconds) {
    constexpr double limit = 9.2e9;
    return std::isfinite(seconds) && std::abs(seconds) <= limit;
}

} // namespace plumet
