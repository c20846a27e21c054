#pragma once

#include "PlumetKit/History/HistoryFixture.hpp"

#include "History/Git/GitProgram.hpp"
#include "Platform/Process.hpp"

#include "Support/ScopedEnvironment.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace plumet::testing {

// A repository of its own for tests of our readers and writers of git's
// formats, with SHA-1 or SHA-256 ids, and the real git run on it beside
// them, outside the code under test, to say what git itself makes of it.
//
// git is kept from this machine's settings: no system file, HOME and
// XDG_CONFIG_HOME in an empty private folder, and none of the variables that
// point git elsewhere. The process's own environment says the same for as
// long as this lives, so that our readers, which look there for the author's
// files, look where git looks.
class GitRepository {
  public:
    struct Options {
        bool sha256 = false;
        // The repository's folder, inside a temporary one: a condition of
        // git's settings may name it.
        std::string name = "repository";
    };

    GitRepository() : GitRepository(Options{}) {}
    explicit GitRepository(bool sha256) : GitRepository(Options{sha256}) {}
    explicit GitRepository(const Options &options)
        : root_(folder_.path() / options.name), program_(gitProgram, root_) {
        environment_.set("HOME", home_.path().string());
        environment_.set("XDG_CONFIG_HOME", home_.path().string());
        environment_.set("GIT_CONFIG_NOSYSTEM", "1");
        for (const char *name :
             {"GIT_CONFIG_GLOBAL", "GIT_CONFIG_SYSTEM", "GIT_DIR", "GIT_WORK_TREE",
              "GIT_INDEX_FILE", "GIT_CONFIG_PARAMETERS", "GIT_CONFIG_COUNT"})
            environment_.unset(name);
        ProcessResult made =
            runIn(std::nullopt, {"init", "-q", "-b", "main",
                                 options.sha256 ? "--object-format=sha256" : "--object-format=sha1",
                                 root_.string()});
        EXPECT_TRUE(made.succeeded()) << "init: " << made.errorOutput;
    }
    GitRepository(const GitRepository &) = delete;
    GitRepository &operator=(const GitRepository &) = delete;

    const std::filesystem::path &root() const { return root_; }
    const GitProgram &program() const { return program_; }
    // The empty folder HOME and XDG_CONFIG_HOME name, for the author's own
    // settings and rules.
    const std::filesystem::path &home() const { return home_.path(); }

    // How git ran with `arguments` (and `input`) in the repository, whether
    // it failed or not.
    ProcessResult run(const std::vector<std::string> &arguments,
                      const std::optional<std::string> &input = std::nullopt) const {
        return runIn(root_, arguments, input);
    }

    // What git writes, run with `arguments` (and `input`); a failure fails the test.
    std::string git(const std::vector<std::string> &arguments,
                    const std::optional<std::string> &input = std::nullopt) const {
        ProcessResult result = run(arguments, input);
        EXPECT_TRUE(result.succeeded()) << arguments.front() << ": " << result.errorOutput;
        return result.output;
    }

    // Stores the bytes as a blob through git itself and returns its id.
    std::string store(const std::string &bytes) const {
        std::string id = git({"hash-object", "-w", "--stdin"}, bytes);
        return id.substr(0, id.find('\n'));
    }

  private:
    ProcessResult runIn(const std::optional<std::filesystem::path> &folder,
                        const std::vector<std::string> &arguments,
                        const std::optional<std::string> &input = std::nullopt) const {
        ProcessRequest request;
        request.program = program_.program();
        if (folder)
            request.arguments = {"-C", folder->string()};
        request.arguments.insert(request.arguments.end(), arguments.begin(), arguments.end());
        request.environment = Process::currentEnvironment();
        request.input = input;
        return Process::run(request);
    }

    TemporaryFolder home_;
    TemporaryFolder folder_;
    std::filesystem::path root_;
    GitProgram program_;
    ScopedEnvironment environment_;
};

// Bytes that look like a picture's to a compressor: random, of every value.
inline std::string randomBytes(std::size_t count, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(count, '\0');
    for (char &byte : bytes)
        byte = static_cast<char>(generator() & 0xff);
    return bytes;
}

} // namespace plumet::testing
