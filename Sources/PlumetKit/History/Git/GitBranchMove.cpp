/*
 * Starts git update-ref --stdin on another thread at construction, with its input waiting on a
 * promise. move fulfils the promise with the one update line and waits for git's result. If move
 * was never called, the destructor fulfils the promise with nothing.
 */
#include "History/Git/GitBranchMove.hpp"

#include "Platform/Process.hpp"

#include <stdexcept>
#include <utility>

namespace plumet {

GitBranchMove::GitBranchMove(const GitProgram &program, std::vector<std::string> options)
    : arguments_(std::move(options)) {
    arguments_.insert(arguments_.begin(), "update-ref");
    arguments_.push_back("--stdin");
    std::shared_future<std::optional<std::string>> line = line_.get_future().share();
    // The arguments are copied into the task, but program is held by reference, so the GitProgram
    // must outlive this object.
    result_ = std::async(std::launch::async, [&program, arguments = arguments_, line] {
        ProcessStreams streams;
        streams.input = [line](const ProcessStreams::Write &write) {
            if (const std::optional<std::string> &given = line.get())
                write(*given);
        };
        return program.run(arguments, streams);
    });
}

GitBranchMove::~GitBranchMove() {
    if (!given_)
        line_.set_value(std::nullopt);
    // The future joins git's run as it goes.
}

GitProgram::Result GitBranchMove::move(const std::string &ref, const std::string &made,
                                       const std::string &from) {
    if (given_)
        throw std::logic_error("GitBranchMove::move called twice");
    given_ = true;
    line_.set_value("update " + ref + " " + made + " " + from + "\n");
    return result_.get();
}

} // namespace plumet
