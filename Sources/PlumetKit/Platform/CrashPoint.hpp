#pragma once

#include <functional>

// The points where a writer of a book changes something on the disk (a file
// put in place, a file removed, a child process started), counted so that a
// test can have the process die at any one of them as a crash or a power cut
// would. With the environment variable PLUMET_CRASH_AT_STEP set to N (tests
// set it, nothing else does), the process kills itself with SIGKILL at the
// Nth point it reaches; without it, nothing happens.
namespace plumet::CrashPoint {

void reached();

// A test's own step, run at every point before the count: there it acts at a
// known moment of a writer's work as another program might (an editor that
// saves a book file, a commit by hand). Tests set it, nothing else does; an
// empty function removes it. A point reached by the step itself does not run
// it again.
void setHook(std::function<void()> hook);

} // namespace plumet::CrashPoint
