#include "Platform/Process.hpp"

#include "Platform/CrashPoint.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace plumet {

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void throwErrno(int code, const std::string &what) {
    throw std::system_error(code, std::generic_category(), what);
}

// One owned file descriptor, closed when it goes.
class UniqueFD {
  public:
    UniqueFD() = default;
    explicit UniqueFD(int fd) : fd_(fd) {}
    UniqueFD(UniqueFD &&other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFD &operator=(UniqueFD &&other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    UniqueFD(const UniqueFD &) = delete;
    UniqueFD &operator=(const UniqueFD &) = delete;
    ~UniqueFD() { reset(); }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    void reset() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

  private:
    int fd_ = -1;
};

struct Pipe {
    UniqueFD read;
    UniqueFD write;
};

// A close-on-exec descriptor that is not 0, 1 or 2: when the caller runs with
// a standard stream closed, a pipe end could land there, and dup2 onto itself
// in the child would then leave it marked close-on-exec.
UniqueFD aboveStandardStreams(UniqueFD fd) {
    if (fd.get() > 2)
        return fd;
    int moved = ::fcntl(fd.get(), F_DUPFD_CLOEXEC, 3);
    if (moved < 0)
        throwErrno(errno, "Cannot make a pipe");
    return UniqueFD(moved);
}

Pipe makePipe() {
    std::array<int, 2> fds{};
    if (::pipe2(fds.data(), O_CLOEXEC) != 0)
        throwErrno(errno, "Cannot make a pipe");
    Pipe pipe{UniqueFD(fds[0]), UniqueFD(fds[1])};
    pipe.read = aboveStandardStreams(std::move(pipe.read));
    pipe.write = aboveStandardStreams(std::move(pipe.write));
    return pipe;
}

void setNonBlocking(int fd) {
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

struct SpawnActions {
    posix_spawn_file_actions_t actions;
    SpawnActions() {
        if (int error = posix_spawn_file_actions_init(&actions))
            throwErrno(error, "Cannot start a process");
    }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
    SpawnActions(const SpawnActions &) = delete;
    SpawnActions &operator=(const SpawnActions &) = delete;
};

struct SpawnAttributes {
    posix_spawnattr_t attributes;
    SpawnAttributes() {
        if (int error = posix_spawnattr_init(&attributes))
            throwErrno(error, "Cannot start a process");
    }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attributes); }
    SpawnAttributes(const SpawnAttributes &) = delete;
    SpawnAttributes &operator=(const SpawnAttributes &) = delete;
};

void check(int error, const std::string &what) {
    if (error != 0)
        throwErrno(error, what);
}

// argv and envp as the C interface wants them, pointing into owned strings.
struct CStrings {
    std::vector<std::string> owned;
    std::vector<char *> pointers;
    char **data() {
        pointers.clear();
        for (auto &text : owned)
            pointers.push_back(text.data());
        pointers.push_back(nullptr);
        return pointers.data();
    }
};

// The program and its arguments as argv, its environment as envp.
CStrings argumentVector(const ProcessRequest &request) {
    CStrings argv;
    argv.owned.push_back(request.program);
    argv.owned.insert(argv.owned.end(), request.arguments.begin(), request.arguments.end());
    return argv;
}

CStrings environmentBlock(const ProcessRequest &request) {
    CStrings envp;
    for (const auto &[name, value] : request.environment)
        envp.owned.push_back(name + "=" + value);
    return envp;
}

// The child starts with no blocked and no ignored signals, whatever this
// process or the calling thread has set up (an ignored SIGPIPE included).
// Returns the spawn flags that say so, for the caller to add its own.
short startWithDefaultSignals(SpawnAttributes &attributes) {
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    check(posix_spawnattr_setsigmask(&attributes.attributes, &none), "Cannot start a process");
    check(posix_spawnattr_setsigdefault(&attributes.attributes, &all), "Cannot start a process");
    return POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
}

// Feeds the child's standard input from its own thread, so a child that
// writes a lot before it reads cannot deadlock against us. The producer
// writes in chunks; a write stops early when the child closes its end or
// when the writer is told to give up.
class InputWriter {
  public:
    using Producer = std::function<void(const ProcessStreams::Write &)>;

    InputWriter(UniqueFD target, Producer producer)
        : target_(std::move(target)), producer_(std::move(producer)), cancel_(makePipe()),
          failed_(makePipe()) {
        setNonBlocking(target_.get());
        thread_ = std::thread([this] { run(); });
    }
    ~InputWriter() { stop(); }
    InputWriter(const InputWriter &) = delete;
    InputWriter &operator=(const InputWriter &) = delete;

    void stop() {
        if (!thread_.joinable())
            return;
        cancelled_.store(true);
        char byte = 1;
        [[maybe_unused]] auto written = ::write(cancel_.write.get(), &byte, 1);
        thread_.join();
    }

    // Readable once the producer has failed; the child's input then stays
    // open until the writer goes, so that the child never sees its end.
    int failedFD() const { return failed_.read.get(); }
    bool hasFailed() const { return hasFailed_.load(); }
    // Closes the child's input once a failed producer's child is killed, so
    // that nothing it left running waits on it for ever.
    void abandonInput() {
        if (hasFailed_.load())
            target_.reset();
    }
    // What the producer threw; read once the writer has stopped.
    std::exception_ptr failure() const { return failure_; }

  private:
    void run() {
        // A child that exits without reading all of its input must not end
        // this process with SIGPIPE: block the signal on this thread and take
        // back any that a failed write raised.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        try {
            producer_([this](std::string_view chunk) { write(chunk); });
        } catch (const ProcessInputClosed &) {
            // The child stopped reading: nothing more is owed to it.
        } catch (...) {
            failure_ = std::current_exception();
            hasFailed_.store(true);
            char byte = 1;
            [[maybe_unused]] auto written = ::write(failed_.write.get(), &byte, 1);
            return;
        }
        target_.reset(); // the child sees the end of its input
    }

    void write(std::string_view chunk) {
        while (!chunk.empty()) {
            if (cancelled_.load() || !target_)
                throw ProcessInputClosed();
            ssize_t written = ::write(target_.get(), chunk.data(), chunk.size());
            if (written > 0) {
                chunk.remove_prefix(static_cast<size_t>(written));
                continue;
            }
            if (written < 0 && errno == EINTR)
                continue;
            if (written < 0 && errno == EAGAIN) {
                std::array<pollfd, 2> fds{pollfd{target_.get(), POLLOUT, 0},
                                          pollfd{cancel_.read.get(), POLLIN, 0}};
                if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR)
                    throw ProcessInputClosed();
                continue;
            }
            if (written < 0 && errno == EPIPE) {
                sigset_t pipeSignal;
                sigemptyset(&pipeSignal);
                sigaddset(&pipeSignal, SIGPIPE);
                timespec now{0, 0};
                sigtimedwait(&pipeSignal, nullptr, &now);
            }
            throw ProcessInputClosed();
        }
    }

    UniqueFD target_;
    Producer producer_;
    Pipe cancel_;
    Pipe failed_;
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> hasFailed_{false};
    std::exception_ptr failure_;
    std::thread thread_;
};

struct OutputStream {
    UniqueFD fd;
    std::string *text = nullptr; // where it gathers without a sink
    const std::function<void(std::string_view)> *sink = nullptr;
    std::optional<std::size_t> limit; // past it, the stream is closed and `cut` set
    bool *cut = nullptr;
    std::size_t taken = 0;

    // Takes what was read, as far as the limit allows.
    void take(std::string_view chunk) {
        bool cutting = limit && chunk.size() > *limit - taken;
        if (cutting)
            chunk = chunk.substr(0, *limit - taken);
        taken += chunk.size();
        if (cutting) {
            *cut = true;
            fd.reset();
        }
        if (chunk.empty())
            return;
        if (sink)
            (*sink)(chunk);
        else
            text->append(chunk);
    }
};

// Reads whatever is ready on the open streams, closing a stream at its end,
// waiting at most `waitMs` (-1: without limit) for something to happen. Also
// wakes when one of `wakeFDs` (those not -1) becomes readable.
void drainReady(std::array<OutputStream, 2> &streams, int waitMs, std::array<int, 2> wakeFDs) {
    std::array<pollfd, 4> fds{};
    nfds_t count = 0;
    std::array<OutputStream *, 4> polled{};
    for (auto &stream : streams) {
        if (!stream.fd)
            continue;
        fds[count] = pollfd{stream.fd.get(), POLLIN, 0};
        polled[count] = &stream;
        ++count;
    }
    for (int wakeFD : wakeFDs) {
        if (wakeFD < 0)
            continue;
        fds[count] = pollfd{wakeFD, POLLIN, 0};
        polled[count] = nullptr;
        ++count;
    }
    int ready = ::poll(fds.data(), count, waitMs);
    if (ready < 0 && errno != EINTR)
        throwErrno(errno, "Cannot read from a process");
    if (ready <= 0)
        return;
    std::array<char, 65536> buffer;
    for (nfds_t i = 0; i < count; ++i) {
        if (fds[i].revents == 0 || !polled[i])
            continue;
        ssize_t got = ::read(fds[i].fd, buffer.data(), buffer.size());
        if (got > 0) {
            polled[i]->take(std::string_view(buffer.data(), static_cast<size_t>(got)));
            continue;
        }
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        polled[i]->fd.reset();
    }
}

// True once the child has ended; it stays unreaped (and its process group
// number taken) until `reap`.
bool hasEnded(pid_t pid) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return errno == ECHILD;
    return info.si_pid == pid;
}

int waitMilliseconds(Clock::time_point until) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    if (left.count() <= 0)
        return 0;
    // Wake at least once a second: poll's argument is an int.
    return static_cast<int>(std::min<long long>(left.count(), 1000) + 1);
}

// The child's wait status; absent when it cannot be learnt (for example when
// the application set SIGCHLD to be ignored and the system reaped it).
std::optional<int> reap(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return std::nullopt;
    }
    return status;
}

// The children that run in a process group of their own, by their process
// id (which is also the group's). A child is listed from its start until just
// before it is reaped: until then its id cannot be reused, so ending a listed
// group never reaches a stranger. Never destroyed: runs on other threads may
// still end while the process exits.
class OwnGroups {
  public:
    static OwnGroups &shared() {
        static auto *groups = new OwnGroups;
        return *groups;
    }

    void add(pid_t pid) {
        std::lock_guard lock(mutex_);
        pids_.insert(pid);
    }
    void remove(pid_t pid) {
        std::lock_guard lock(mutex_);
        pids_.erase(pid);
    }
    // Sends the signal to every group listed now and to no other.
    void signal(int signal, const std::set<pid_t> &among) {
        std::lock_guard lock(mutex_);
        for (pid_t pid : among) {
            if (pids_.contains(pid))
                ::kill(-pid, signal);
        }
    }
    std::set<pid_t> listed() {
        std::lock_guard lock(mutex_);
        return pids_;
    }
    bool anyListed(const std::set<pid_t> &among) {
        std::lock_guard lock(mutex_);
        return std::any_of(among.begin(), among.end(),
                           [&](pid_t pid) { return pids_.contains(pid); });
    }
    // Held from just before a child of a group of its own is started until it
    // is listed, and by whoever takes the list to end them: a child may run
    // before its parent thread lists it, and must not slip through then.
    std::mutex &starting() { return starting_; }

  private:
    std::mutex starting_;
    std::mutex mutex_;
    std::set<pid_t> pids_;
};

// Ends and reaps a child when running it fails half-way, so no zombie stays.
// A child in a group of its own is listed in `OwnGroups` while the guard has it.
class ChildGuard {
  public:
    explicit ChildGuard(pid_t pid, bool ownGroup) : pid_(pid), ownGroup_(ownGroup) {
        if (ownGroup_)
            OwnGroups::shared().add(pid_);
    }
    ~ChildGuard() {
        if (pid_ <= 0)
            return;
        if (ownGroup_)
            OwnGroups::shared().remove(pid_);
        ::kill(ownGroup_ ? -pid_ : pid_, SIGKILL);
        reap(pid_);
    }
    ChildGuard(const ChildGuard &) = delete;
    ChildGuard &operator=(const ChildGuard &) = delete;
    pid_t release() {
        if (ownGroup_)
            OwnGroups::shared().remove(pid_);
        return std::exchange(pid_, -1);
    }

  private:
    pid_t pid_;
    bool ownGroup_;
};

} // namespace

ProcessEnvironment Process::currentEnvironment() {
    ProcessEnvironment environment;
    for (char **entry = environ; entry && *entry; ++entry) {
        std::string_view text(*entry);
        auto equals = text.find('=');
        if (equals == std::string_view::npos || equals == 0)
            continue;
        environment.emplace(std::string(text.substr(0, equals)),
                            std::string(text.substr(equals + 1)));
    }
    return environment;
}

void Process::endOwnGroups(std::chrono::milliseconds grace) {
    OwnGroups &groups = OwnGroups::shared();
    std::set<pid_t> running;
    {
        std::lock_guard starting(groups.starting());
        running = groups.listed();
    }
    if (running.empty())
        return;
    groups.signal(SIGTERM, running);
    auto until = Clock::now() + grace;
    while (groups.anyListed(running) && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    groups.signal(SIGKILL, running);
}

ProcessResult Process::run(const ProcessRequest &request) { return run(request, {}); }

ProcessResult Process::run(const ProcessRequest &request, const ProcessStreams &streamed) {
    if (request.input && streamed.input)
        throw std::invalid_argument("A process is given its input twice");
    CrashPoint::reached();
    Pipe output = makePipe();
    Pipe errors = makePipe();
    std::optional<Pipe> input;
    if (request.input || streamed.input)
        input = makePipe();

    SpawnActions actions;
    auto *fileActions = &actions.actions;
    if (input) {
        check(posix_spawn_file_actions_adddup2(fileActions, input->read.get(), 0),
              "Cannot start " + request.program);
    } else {
        check(posix_spawn_file_actions_addopen(fileActions, 0, "/dev/null", O_RDONLY, 0),
              "Cannot start " + request.program);
    }
    check(posix_spawn_file_actions_adddup2(fileActions, output.write.get(), 1),
          "Cannot start " + request.program);
    check(posix_spawn_file_actions_adddup2(fileActions, errors.write.get(), 2),
          "Cannot start " + request.program);
    // Descriptors that other code opened without close-on-exec stay with us.
    check(posix_spawn_file_actions_addclosefrom_np(fileActions, 3),
          "Cannot start " + request.program);
    if (request.workingDirectory) {
        check(posix_spawn_file_actions_addchdir_np(fileActions, request.workingDirectory->c_str()),
              "Cannot start " + request.program);
    }

    SpawnAttributes attributes;
    short flags = startWithDefaultSignals(attributes);
    // Only a child that may have to be stopped gets its own process group, so
    // that the time-out ends its children too; otherwise it stays in ours and
    // an interrupt at the terminal reaches it along with us.
    bool ownGroup = request.timeout.has_value();
    if (ownGroup) {
        flags |= POSIX_SPAWN_SETPGROUP;
        check(posix_spawnattr_setpgroup(&attributes.attributes, 0), "Cannot start a process");
    }
    check(posix_spawnattr_setflags(&attributes.attributes, flags), "Cannot start a process");

    CStrings argv = argumentVector(request);
    CStrings envp = environmentBlock(request);

    std::unique_lock<std::mutex> starting;
    if (ownGroup)
        starting = std::unique_lock(OwnGroups::shared().starting());
    pid_t pid = 0;
    int error = posix_spawn(&pid, request.program.c_str(), fileActions, &attributes.attributes,
                            argv.data(), envp.data());
    if (error != 0)
        throwErrno(error, "Cannot start " + request.program);
    ChildGuard guard(pid, ownGroup);
    if (starting)
        starting.unlock();

    // Our copies of the child's ends go, so its exit is seen as end of file.
    output.write.reset();
    errors.write.reset();
    std::optional<InputWriter> writer;
    if (input) {
        input->read.reset();
        InputWriter::Producer producer = streamed.input;
        if (!producer)
            producer = [&text = *request.input](const ProcessStreams::Write &write) {
                write(text);
            };
        writer.emplace(std::move(input->write), std::move(producer));
    }

    ProcessResult result;
    result.processID = static_cast<int>(pid);
    std::array<OutputStream, 2> streams{OutputStream{std::move(output.read), &result.output,
                                                     streamed.output ? &streamed.output : nullptr,
                                                     request.outputLimit, &result.outputCut},
                                        OutputStream{std::move(errors.read), &result.errorOutput}};
    auto open = [&streams] { return streams[0].fd || streams[1].fd; };
    // A producer that failed has its child killed before the child sees the
    // end of its input: what it was given is no whole input.
    bool killedForInput = false;
    auto inputFailedFD = [&] {
        if (writer && !killedForInput && writer->hasFailed()) {
            ::kill(ownGroup ? -pid : pid, SIGKILL);
            ::kill(pid, SIGKILL); // also when it has left its group
            killedForInput = true;
            writer->abandonInput();
        }
        return writer && !killedForInput ? writer->failedFD() : -1;
    };
    auto awaitEndOrInputFailure = [&] {
        UniqueFD watched(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
        while (!hasEnded(pid)) {
            int failedFD = inputFailedFD();
            if (killedForInput)
                return;
            std::array<pollfd, 2> fds{pollfd{watched.get(), POLLIN, 0},
                                      pollfd{failedFD, POLLIN, 0}};
            ::poll(fds.data(), fds.size(), watched ? -1 : 10);
        }
    };

    std::optional<Clock::time_point> deadline;
    if (request.timeout)
        deadline = Clock::now() + *request.timeout;
    // With a time-out the child's own end is watched too, through a process
    // descriptor that wakes the wait at once (failing that, in short steps):
    // a child that closes its outputs and runs on, or that leaves something
    // behind holding them, must not outlast its time.
    UniqueFD childFD;
    if (deadline)
        childFD = UniqueFD(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    bool ended = false;
    bool lingering = false;
    enum class Stage { running, terminated, killed } stage = Stage::running;
    while (true) {
        if (!deadline) {
            int failedFD = inputFailedFD();
            if (!open()) {
                // A child may read on once it has closed its outputs: a
                // producer that fails meanwhile must still have it killed.
                if (writer)
                    awaitEndOrInputFailure();
                break;
            }
            drainReady(streams, -1, {failedFD, -1});
            continue;
        }
        if (!ended)
            ended = hasEnded(pid);
        if (!open() && ended)
            break;
        if (request.lingerAfterExit && stage == Stage::running && !lingering && ended) {
            lingering = true;
            deadline = std::min(*deadline, Clock::now() + *request.lingerAfterExit);
        }
        if (Clock::now() < *deadline) {
            int wait = waitMilliseconds(*deadline);
            if (!ended)
                wait = std::min(wait, childFD ? 1000 : 10);
            drainReady(streams, wait, {ended ? -1 : childFD.get(), inputFailedFD()});
            continue;
        }
        if (stage == Stage::running) {
            result.timedOut = !ended;
            ::kill(-pid, SIGTERM);
            stage = Stage::terminated;
            deadline = Clock::now() + request.killGrace;
        } else if (stage == Stage::terminated) {
            ::kill(-pid, SIGKILL);
            ::kill(pid, SIGKILL); // also when it has left its group
            stage = Stage::killed;
            deadline = Clock::now() + request.killGrace;
        } else {
            // Something that left the group still holds the pipes: stop
            // waiting for it.
            break;
        }
    }

    auto status = reap(guard.release());
    if (writer)
        writer->stop();
    if (writer && writer->failure())
        std::rethrow_exception(writer->failure());
    if (!status)
        throwErrno(ECHILD, "Cannot learn how " + request.program + " ended");
    if (WIFEXITED(*status))
        result.exitStatus = WEXITSTATUS(*status);
    else if (WIFSIGNALED(*status))
        result.signal = WTERMSIG(*status);
    return result;
}

void Process::start(const ProcessRequest &request) {
    SpawnActions actions;
    auto *fileActions = &actions.actions;
    const std::string failure = "Cannot start " + request.program;
    check(posix_spawn_file_actions_addopen(fileActions, 0, "/dev/null", O_RDONLY, 0), failure);
    check(posix_spawn_file_actions_addopen(fileActions, 1, "/dev/null", O_WRONLY, 0), failure);
    check(posix_spawn_file_actions_addopen(fileActions, 2, "/dev/null", O_WRONLY, 0), failure);
    check(posix_spawn_file_actions_addclosefrom_np(fileActions, 3), failure);
    if (request.workingDirectory) {
        check(posix_spawn_file_actions_addchdir_np(fileActions, request.workingDirectory->c_str()),
              failure);
    }

    SpawnAttributes attributes;
    short flags = startWithDefaultSignals(attributes) | POSIX_SPAWN_SETSID;
    check(posix_spawnattr_setflags(&attributes.attributes, flags), failure);

    CStrings argv = argumentVector(request);
    CStrings envp = environmentBlock(request);

    pid_t pid = 0;
    int error = posix_spawn(&pid, request.program.c_str(), fileActions, &attributes.attributes,
                            argv.data(), envp.data());
    if (error != 0)
        throwErrno(error, failure);
    // Nobody waits for it, but it must not stay a zombie once it ends.
    std::thread([pid] { reap(pid); }).detach();
}

} // namespace plumet
