/*
 * Provides the desktop's TerminalWindow service. One shared SystemTerminalWindow passes the script
 * to SignIn::openInTerminal. If that throws, the exception's message goes into an alert that tells
 * the author to install a terminal.
 */
#include "Desktop/TerminalWindow.hpp"

#include "Desktop/Dialogs.hpp"
#include "Desktop/QtText.hpp"

#include "AI/SignIn.hpp"

#include <QObject>

#include <exception>

namespace plumet {

namespace {

class SystemTerminalWindow final : public TerminalWindow {
  public:
    bool run(const std::filesystem::path &script) override {
        try {
            SignIn::openInTerminal(script);
            return true;
        } catch (const std::exception &error) {
            // The exception's own text goes in the middle of the alert, so the author sees why no
            // terminal could open.
            Desktop::service<Dialogs>().alert(
                QString("No terminal window could be opened to sign in. %1 Install a "
                        "terminal (on Debian, for example, the package xterm), then try "
                        "again.")
                    .arg(Desktop::toQString(error.what())));
            return false;
        }
    }
};

} // namespace

template <> TerminalWindow &Desktop::systemService<TerminalWindow>() {
    // Built on the first call and returned by every later one, so all callers share this one
    // object.
    static SystemTerminalWindow terminal;
    return terminal;
}

} // namespace plumet
