#pragma once

// What tests that kill twik half way (through PLUMET_CRASH_AT_STEP) share:
// fresh copies of a book to kill it on, the temporary files found in it, and
// a wait for the git programs a killed twik started, which go on to their
// end as they would after a crash of twik alone.

#include "Platform/FileSystem.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace twik::testing {

// A copy of a book folder beside it, named `name`.
inline std::filesystem::path copyOf(const std::filesystem::path &book, const std::string &name) {
    std::filesystem::path copy = book.parent_path() / name;
    std::filesystem::copy(book, copy,
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::copy_symlinks);
    return copy;
}

// The temporary files anywhere below the folder (a book, its history stores
// and its cache included), by their paths from there, sorted.
inline std::vector<std::string> temporaryFiles(const std::filesystem::path &folder) {
    std::vector<std::string> found;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(folder))
        if (plumet::FileSystem::isTemporaryName(entry.path().filename().string()))
            found.push_back(entry.path().lexically_relative(folder).string());
    std::sort(found.begin(), found.end());
    return found;
}

// Whether a process works in the book: its working folder is the book, or
// it was started with the book's path as an argument ("-C" and the book).
inline bool worksIn(const std::filesystem::path &book) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path folder = fs::canonical(book, error);
    const std::string named = fs::absolute(book).lexically_normal().string();
    for (const auto &entry : fs::directory_iterator("/proc", error)) {
        std::error_code gone;
        if (fs::read_symlink(entry.path() / "cwd", gone) == folder && !gone)
            return true;
        // Started but not yet in the book: its "-C" argument names it.
        std::ifstream cmdline(entry.path() / "cmdline", std::ios::binary);
        for (std::string argument; std::getline(cmdline, argument, '\0');)
            if (argument == named)
                return true;
    }
    return false;
}

// Waits until no git a killed twik started works in the book any more.
inline void waitForGitToEnd(const std::filesystem::path &book) {
    for (int wait = 0; wait < 300 && worksIn(book); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

} // namespace twik::testing
