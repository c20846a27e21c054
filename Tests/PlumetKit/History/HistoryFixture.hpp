#pragma once

#include "History/BookHistory.hpp"
#include "History/Git/GitHistory.hpp"
#include "History/Snapshot/SnapshotHistory.hpp"
#include "Platform/Process.hpp"

#include "Support/ScopedEnvironment.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace plumet::testing {

// Keeps git away from the machine's own configuration: a private HOME and no
// system-wide settings, for the life of one test.
class GitIsolation {
  public:
    GitIsolation() {
        environment_.set("HOME", home_.path().string());
        environment_.set("GIT_CONFIG_NOSYSTEM", "1");
        environment_.unset("XDG_CONFIG_HOME");
    }

  private:
    TemporaryFolder home_;
    ScopedEnvironment environment_;
};

inline const char *gitProgram = "/usr/bin/git";

// The author's own git run in the book folder, as they would type it in a
// terminal: its standard output. A git that fails fails the test, unless
// `mayFail`.
struct AuthorsGit {
    std::filesystem::path root;

    ProcessResult run(const std::vector<std::string> &arguments,
                      const std::optional<std::string> &input = std::nullopt) const {
        ProcessRequest request;
        request.program = gitProgram;
        request.arguments = {
            "-C", root.string(), "-c", "user.name=Author", "-c", "user.email=author@example.org"};
        request.arguments.insert(request.arguments.end(), arguments.begin(), arguments.end());
        request.environment = Process::currentEnvironment();
        request.input = input;
        return Process::run(request);
    }
    std::string operator()(const std::vector<std::string> &arguments,
                           const std::optional<std::string> &input = std::nullopt,
                           bool mayFail = false) const {
        ProcessResult result = run(arguments, input);
        if (!mayFail && !result.succeeded()) {
            ADD_FAILURE() << "git " << (arguments.empty() ? "" : arguments.front())
                          << " failed: " << result.errorOutput;
        }
        return result.output;
    }
    bool succeeds(const std::vector<std::string> &arguments) const {
        return run(arguments).succeeded();
    }
};

// A small book folder: the files a book holds, with a picture in a subfolder.
inline void writeSmallBook(const std::filesystem::path &root) {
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
    std::function<std::unique_ptr<BookHistory>(const std::filesystem::path &)> make;
};

inline void PrintTo(const BackEnd &backEnd, std::ostream *out) { *out << backEnd.name; }

inline std::string backEndName(const ::testing::TestParamInfo<BackEnd> &info) {
    return info.param.name;
}

inline BackEnd snapshotBackEnd() {
    return {"snapshot", [](const std::filesystem::path &root) {
                return std::make_unique<SnapshotHistory>(root);
            }};
}

inline BackEnd gitBackEnd() {
    return {"git", [](const std::filesystem::path &root) {
                auto history = std::make_unique<GitHistory>(root, gitProgram);
                history->ensureRepo();
                return history;
            }};
}

} // namespace plumet::testing
