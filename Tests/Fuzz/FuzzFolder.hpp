#pragma once

#include "Support/TemporaryFolder.hpp"

#include <filesystem>

namespace plumet::fuzzing {

// A private folder for the files a target writes its input to, made on first
// use and removed when the process ends.
inline const std::filesystem::path &folder() {
    static testing::TemporaryFolder made;
    return made.path();
}

} // namespace plumet::fuzzing
