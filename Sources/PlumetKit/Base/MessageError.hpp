#pragma once

#include <stdexcept>
#include <string>

namespace plumet {

// The base of the errors that stop an operation and tell the author why in
// one message (`CommandError`, `AIError`, `BookIOError`, `ExportError`).
// The message is also what `what()` and `errorDescription()` return, so any
// caller can show it as it stands. Callers catch the error they mean by its
// own type; this base only keeps the message in one place.
class MessageError : public std::runtime_error {
  public:
    explicit MessageError(std::string message)
        : std::runtime_error(message), message_(std::move(message)) {}

    const std::string &message() const noexcept { return message_; }
    const std::string &errorDescription() const noexcept { return message_; }

  private:
    std::string message_;
};

} // namespace plumet
