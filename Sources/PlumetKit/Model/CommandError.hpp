#pragma once

#include <stdexcept>
#include <string>

namespace plumet {

// The error an operation raises when it must stop and tell the author why in
// one sentence. It carries nothing but that sentence, which is also what
// `what()` returns, so any caller can show it as it stands.
class CommandError : public std::runtime_error {
  public:
    explicit CommandError(std::string message)
        : std::runtime_error(message), message_(std::move(message)) {}

    const std::string &message() const noexcept { return message_; }
    const std::string &errorDescription() const noexcept { return message_; }

  private:
    std::string message_;
};

} // namespace plumet
