#pragma once

#include "History/Git/GitProgram.hpp"

#include <future>
#include <optional>
#include <string>
#include <vector>

namespace plumet {

// git's "update-ref --stdin", started while a version is still being stored
// so that the branch moves the moment the version is there, without waiting
// for one more git to start: it takes the one move it is given and makes it
// in one step under git's own lock of the ref, or makes none when it is
// given none.
class GitBranchMove {
  public:
    // Starts git: `options` go before "--stdin" ("-m", the log's words,
    // "--no-deref").
    GitBranchMove(const GitProgram &program, std::vector<std::string> options);
    // Not given a move, git reads an empty input and moves nothing.
    ~GitBranchMove();
    GitBranchMove(const GitBranchMove &) = delete;
    GitBranchMove &operator=(const GitBranchMove &) = delete;

    // Hands git "update <ref> <made> <from>" and returns how it ended: it
    // fails, moving nothing, unless `ref` holds `from` (zeros: no version
    // yet) when its lock is taken. Throws std::system_error when git could
    // not be started. Once only.
    GitProgram::Result move(const std::string &ref, const std::string &made,
                            const std::string &from);

    // The arguments git runs with, for what a failure says.
    const std::vector<std::string> &arguments() const { return arguments_; }

  private:
    std::vector<std::string> arguments_;
    std::promise<std::optional<std::string>> line_;
    bool given_ = false;
    std::future<GitProgram::Result> result_;
};

} // namespace plumet
