#pragma once

#include "Desktop/DesktopService.hpp"

#include <filesystem>

namespace plumet {

// The desktop's terminal: a new window that runs a shell script, for the
// AI tools' own sign-in dialogues.
class TerminalWindow {
  public:
    virtual ~TerminalWindow() = default;
    // Starts the terminal on the script and returns at once: true when it
    // started. When none is installed or it cannot start, the author is told
    // in an alert what to install, and the answer is false.
    virtual bool run(const std::filesystem::path &script) = 0;
};

template <> TerminalWindow &Desktop::systemService<TerminalWindow>();

} // namespace plumet
