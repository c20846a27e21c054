#pragma once

#include <stdexcept>
#include <string>

namespace plumet {

// The failure of an AI operation, told to the author in one message that
// callers show unchanged (an alert, a chat item, twik's standard error). The
// message is also what `what()` returns.
class AIError : public std::runtime_error {
  public:
    explicit AIError(std::string message)
        : std::runtime_error(message), message_(std::move(message)) {}

    const std::string &message() const noexcept { return message_; }
    const std::string &errorDescription() const noexcept { return message_; }

  private:
    std::string message_;
};

} // namespace plumet
