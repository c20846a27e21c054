#pragma once

#include <functional>

class QObject;

namespace plumet::Desktop {

// Catches SIGTERM, SIGINT and SIGHUP (the session ending, Ctrl+C or the
// terminal closing) and hands each to the GUI thread, where it asks the
// application to quit along the road `sendQuitSignalsTo` names, as its Quit
// command does; without one, it ends the event loop. A signal that comes
// before the event loop runs is kept until it does. Call once, on the GUI
// thread, after the application object exists; later calls do nothing.
void quitOnTerminationSignals();

// Where a caught signal goes from now on: `quit`, called on the GUI thread
// from the event loop, while `context` lives.
void sendQuitSignalsTo(const QObject *context, std::function<void()> quit);

} // namespace plumet::Desktop
