#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace plumet::fuzzing {

// A private folder for the files a target writes its input to, made on first
// use and removed when the process ends.
inline const std::filesystem::path &folder() {
    struct Folder {
        std::filesystem::path path;
        Folder() {
            auto pattern = (std::filesystem::temp_directory_path() / "plumet-fuzz-XXXXXX").string();
            if (!::mkdtemp(pattern.data()))
                throw std::runtime_error("cannot make a temporary folder");
            path = pattern;
        }
        ~Folder() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static Folder made;
    return made.path;
}

} // namespace plumet::fuzzing
