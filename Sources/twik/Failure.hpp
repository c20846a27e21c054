#pragma once

#include <exception>
#include <string>

namespace twik {

// Ends the run: the message goes to standard error and the process exits with
// status 1. Thrown rather than exiting on the spot, so that whatever the
// command holds is released on the way out.
class Failure : public std::exception {
  public:
    explicit Failure(std::string message) : message_(std::move(message)) {}
    const char *what() const noexcept override { return message_.c_str(); }
    const std::string &message() const noexcept { return message_; }

  private:
    std::string message_;
};

// Fails with the message. Never returns.
[[noreturn]] void fail(std::string message);

// Fails with the usage text (too few arguments, an unknown export kind).
[[noreturn]] void failWithUsage();

// What the author is shown of an error thrown by the library: its own
// message, or the file system's description of what went wrong and where.
std::string describe(const std::exception &error);

} // namespace twik
