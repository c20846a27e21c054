#pragma once

// The points where a writer of a book changes something on the disk (a file
// put in place, a file removed, a child process started), counted so that a
// test can have the process die at any one of them as a crash or a power cut
// would. With the environment variable PLUMET_CRASH_AT_STEP set to N (tests
// set it, nothing else does), the process kills itself with SIGKILL at the
// Nth point it reaches; without it, nothing happens.
namespace plumet::CrashPoint {

void reached();

} // namespace plumet::CrashPoint
