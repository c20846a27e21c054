#pragma once

#include "History/BookHistory.hpp"
#include "History/GitHistory.hpp"
#include "History/SnapshotHistory.hpp"

#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <memory>
#include <string>

namespace plumet::testing {

// Keeps git away from the machine's own configuration: a private HOME and no
// system-wide settings, for the life of one test.
class GitIsolation {
public:
    GitIsolation() {
        setenv("HOME", home_.path().c_str(), 1);
        setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
        unsetenv("XDG_CONFIG_HOME");
    }

private:
    TemporaryFolder home_;
};

inline const char* gitProgram = "/usr/bin/git";

// A small book folder: the files a book holds, with a picture in a subfolder.
inline void writeSmallBook(const std::filesystem::path& root) {
    writeFile(root / "book.yaml", "title:\n  en: Fox\npages:\n- p01\n- p02\n");
    writeFile(root / "characters.yaml", "characters: []\n");
    writeFile(root / "pages/p01.yaml", "template: bottom\n");
    writeFile(root / "pages/p02.yaml", "template: top\n");
    writeFile(root / "images/p01.png", std::string("\x89PNG\r\n\x1a\n", 8) + "pixels");
    writeFile(root / ".gitignore", ".cache/\nexports/\n.DS_Store\n");
}

// One history back end under test, made fresh over a folder.
struct BackEnd {
    std::string name;
    std::function<std::unique_ptr<BookHistory>(const std::filesystem::path&)> make;
};

inline void PrintTo(const BackEnd& backEnd, std::ostream* out) { *out << backEnd.name; }

inline std::string backEndName(const ::testing::TestParamInfo<BackEnd>& info) {
    return info.param.name;
}

inline BackEnd snapshotBackEnd() {
    return {"snapshot", [](const std::filesystem::path& root) {
                return std::make_unique<SnapshotHistory>(root);
            }};
}

inline BackEnd gitBackEnd() {
    return {"git", [](const std::filesystem::path& root) {
                auto history = std::make_unique<GitHistory>(root, gitProgram);
                history->ensureRepo();
                return history;
            }};
}

} // namespace plumet::testing
