#pragma once

#include "Desktop/DesktopService.hpp"

#include <filesystem>

namespace plumet {

// The desktop's terminal: a new window that runs a shell script, for the
// AI tools' own sign-in dialogues.
class TerminalWindow {
  public:
    virtual ~TerminalWindow() = default;
    // Starts the terminal on the script and returns at once; a terminal that
    // is missing or cannot start is not reported.
    virtual void run(const std::filesystem::path &script) = 0;
};

template <> TerminalWindow &Desktop::systemService<TerminalWindow>();

} // namespace plumet
