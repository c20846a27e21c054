#pragma once

namespace plumet::Desktop {

// Makes SIGTERM, SIGINT and SIGHUP (the session ending, Ctrl+C in a terminal)
// quit the application through its event loop, so that it ends as it does
// from its Quit command: windows closed, background work ended, no AI tool
// left running. A signal that comes before the event loop runs is kept until
// it does. Call once, on the GUI thread, after the application object exists.
void quitOnTerminationSignals();

} // namespace plumet::Desktop
