#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace plumet {

// The environment handed to a child process: every variable by name. A child
// sees exactly these variables and nothing inherited behind our back.
using ProcessEnvironment = std::map<std::string, std::string>;

// What to start: the program's full path and its arguments (never a shell
// command line), where it runs, what it sees and what it is given to read.
struct ProcessRequest {
    std::string program;                              // full path, not searched for
    std::vector<std::string> arguments;               // argv[1...]
    std::optional<std::string> workingDirectory;      // absent: the caller's own
    ProcessEnvironment environment;                   // the child's whole environment
    std::optional<std::string> input;                 // absent: the child reads /dev/null
    std::optional<std::chrono::milliseconds> timeout; // absent: wait as long as it takes
    // How long a timed-out process group has between SIGTERM and SIGKILL.
    std::chrono::milliseconds killGrace{2000};
    // With a time-out: how long, once the child itself has ended, whatever it
    // left running may keep its output pipes open before the child's process
    // group is ended. Absent: until the time-out.
    std::optional<std::chrono::milliseconds> lingerAfterExit;
    // The most bytes of standard output taken in. Beyond them the output
    // pipe is closed, so that a child writing more ends on its next write,
    // and the result says the output was cut. Absent: all of it.
    std::optional<std::size_t> outputLimit;

    bool operator==(const ProcessRequest &) const = default;
};

// How a child ended and everything it wrote.
struct ProcessResult {
    std::string output;            // standard output, whole
    std::string errorOutput;       // standard error, whole
    std::optional<int> exitStatus; // set when the child exited by itself
    std::optional<int> signal;     // set when a signal ended it
    bool timedOut = false;         // the time-out ended it
    bool outputCut = false;        // standard output went past the request's limit
    // The child's process id, which the system may give another process once
    // the child has ended: only what the child named after it while it ran
    // (a crash report) is told by it.
    int processID = 0;

    bool succeeded() const { return exitStatus == 0 && !timedOut; }
    bool operator==(const ProcessResult &) const = default;
};

// A child's standard streams handled by the caller as they come, in place of
// strings held whole: a picture of hundreds of megabytes passes through in
// chunks, from a file or into one.
struct ProcessStreams {
    // Hands one chunk to the child's standard input and returns once the
    // pipe has taken all of it. Throws ProcessInputClosed once the child no
    // longer reads (it closed its input or ended) or the run is over.
    using Write = std::function<void(std::string_view chunk)>;

    // Writes the child's whole standard input through `write`, on a thread
    // of its own; the input ends when it returns. ProcessInputClosed from
    // `write` is let pass: the run goes on as with a child that leaves its
    // input unread. Should it throw anything else, the child is killed (its
    // process group, with a time-out) before it sees the end of its input,
    // so that it never takes a cut input for a whole one, and the run throws
    // that once the child is reaped. Absent: the request's `input`.
    std::function<void(const Write &write)> input;

    // Takes each chunk of the child's standard output, in order, on the
    // thread that runs the child, up to the request's output limit; the
    // result's `output` then stays empty. Should it throw, the child is
    // killed and reaped and the run throws that. Absent: the output is
    // gathered into the result.
    std::function<void(std::string_view chunk)> output;
};

// What `ProcessStreams::Write` throws when the child no longer takes input.
class ProcessInputClosed : public std::runtime_error {
  public:
    ProcessInputClosed() : std::runtime_error("The program no longer reads its input") {}
};

// The one way the library starts another program: an argument vector through
// posix_spawn, pipes that no other child inherits, both output streams drained
// together so a chatty child never blocks, standard input fed from its own
// thread, and an optional time-out that ends the child's whole process group.
namespace Process {

// Runs the program to its end and returns what it wrote and how it ended.
// Throws std::system_error when the program cannot be started (missing, not
// executable, a working folder that cannot be entered) or a pipe cannot be made.
ProcessResult run(const ProcessRequest &request);

// The same with either standard stream handled as it comes (ProcessStreams).
// Throws std::invalid_argument for a request that has an `input` of its own
// as well as a producer, and whatever the streams throw, as they say.
ProcessResult run(const ProcessRequest &request, const ProcessStreams &streams);

// Starts a program that runs on by itself, a terminal window for instance:
// it reads and writes /dev/null, leads a session of its own (it neither ends
// with us nor takes our terminal's signals) and is reaped by a thread of its
// own when it ends. Returns once it has started. Only the program, the
// arguments, the working folder and the environment of the request count.
// Throws std::system_error when it cannot be started.
void start(const ProcessRequest &request);

// This process's own environment, for callers that pass it on with changes.
ProcessEnvironment currentEnvironment();

// Ends every child that runs in a process group of its own (those started
// with a time-out), with whatever it started: SIGTERM to each group, SIGKILL
// after `grace` to the groups whose child has not ended by then. The runs
// waiting on them return as if their time-out had come. For an application
// that quits while such children still run.
void endOwnGroups(std::chrono::milliseconds grace);

} // namespace Process

} // namespace plumet
