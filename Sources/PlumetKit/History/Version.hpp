#pragma once

#include <chrono>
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

} // namespace plumet
