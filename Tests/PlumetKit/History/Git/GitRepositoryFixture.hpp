#pragma once

#include "PlumetKit/History/HistoryFixture.hpp"

#include "History/Git/GitProgram.hpp"
#include "Platform/Process.hpp"

#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace plumet::testing {

// A repository of its own for tests of our readers and writers of git's
// formats, with SHA-1 or SHA-256 ids, and the real git run on it beside
// them, outside the code under test, to say what git itself makes of it.
class GitRepository {
  public:
    explicit GitRepository(bool sha256 = false) : program_(gitProgram, folder_.path()) {
        git({"init", "-q", sha256 ? "--object-format=sha256" : "--object-format=sha1"});
    }

    const std::filesystem::path &root() const { return folder_.path(); }
    const GitProgram &program() const { return program_; }

    // What git writes, run with `arguments` (and `input`); a failure fails the test.
    std::string git(const std::vector<std::string> &arguments,
                    const std::optional<std::string> &input = std::nullopt) const {
        ProcessRequest request;
        request.program = gitProgram;
        request.arguments = {"-C", root().string()};
        request.arguments.insert(request.arguments.end(), arguments.begin(), arguments.end());
        request.environment = Process::currentEnvironment();
        request.input = input;
        ProcessResult result = Process::run(request);
        EXPECT_TRUE(result.succeeded()) << arguments.front() << ": " << result.errorOutput;
        return result.output;
    }

    // Stores the bytes as a blob through git itself and returns its id.
    std::string store(const std::string &bytes) const {
        std::string id = git({"hash-object", "-w", "--stdin"}, bytes);
        return id.substr(0, id.find('\n'));
    }

  private:
    GitIsolation isolation_;
    TemporaryFolder folder_;
    GitProgram program_;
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
