/*
 * Writes the command line into a script through SignIn and hands that script's path to the
 * desktop's terminal window service.
 */
#include "Shell/Terminal.hpp"

#include "Desktop/TerminalWindow.hpp"

#include "AI/SignIn.hpp"

#include <exception>

namespace plumet {

void Terminal::run(const std::string &commandLine) {
    std::filesystem::path script;
    try {
        script = SignIn::writeScript(commandLine);
    } catch (const std::exception &) {
        return;
    }
    Desktop::service<TerminalWindow>().run(script);
}

} // namespace plumet
