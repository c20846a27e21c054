#include "Desktop/TerminalWindow.hpp"

#include "AI/SignIn.hpp"

#include <exception>

namespace plumet {

namespace {

class SystemTerminalWindow final : public TerminalWindow {
  public:
    void run(const std::filesystem::path &script) override {
        try {
            SignIn::openInTerminal(script);
        } catch (const std::exception &) {
            // The author sees no terminal and may press the button again.
        }
    }
};

} // namespace

template <> TerminalWindow &Desktop::systemService<TerminalWindow>() {
    static SystemTerminalWindow terminal;
    return terminal;
}

} // namespace plumet
