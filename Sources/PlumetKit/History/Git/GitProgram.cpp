/*
 * Runs one git executable on one book folder with the same fixed setup every time. The constructor
 * makes the root absolute and drops any trailing separator. Each run places "--git-dir" and
 * "--work-tree" for that root, "--no-pager" and every fixed "-c" setting before the caller's
 * arguments, and replaces the process environment with a scrubbed copy. `output` and the
 * `unreadable` overloads build on `run` and `failure`, turning a failed run into a CommandError
 * that carries git's own words.
 */
#include "History/Git/GitProgram.hpp"

#include "Base/Unicode.hpp"
#include "Model/CommandError.hpp"
#include "Platform/Process.hpp"

#include <string_view>

namespace plumet {

namespace fs = std::filesystem;

GitProgram::GitProgram(std::string program, fs::path root)
    : program_(std::move(program)), root_(fs::absolute(std::move(root)).lexically_normal()) {
    // lexically_normal keeps a trailing separator, so "/book/" has an empty filename; parent_path
    // turns it into "/book", so the ".git" path and the messages name the folder the same way. For
    // "/" itself, parent_path gives "/" again.
    if (!root_.has_filename())
        root_ = root_.parent_path();
}

// Variables that would point git at another repository, index, object store
// or configuration than the book folder's own, or change what it reads.
static constexpr std::string_view scrubbedVariables[] = {
    "GIT_DIR",
    "GIT_WORK_TREE",
    "GIT_INDEX_FILE",
    "GIT_INDEX_VERSION",
    "GIT_OBJECT_DIRECTORY",
    "GIT_ALTERNATE_OBJECT_DIRECTORIES",
    "GIT_COMMON_DIR",
    "GIT_IMPLICIT_WORK_TREE",
    "GIT_NAMESPACE",
    "GIT_PREFIX",
    "GIT_CEILING_DIRECTORIES",
    "GIT_DISCOVERY_ACROSS_FILESYSTEM",
    "GIT_CONFIG",
    "GIT_CONFIG_PARAMETERS",
    "GIT_CONFIG_COUNT",
    "GIT_GRAFT_FILE",
    "GIT_REPLACE_REF_BASE",
    "GIT_SHALLOW_FILE",
    "GIT_QUARANTINE_PATH",
    "GIT_EXEC_PATH",
    "GIT_TEMPLATE_DIR",
};

std::map<std::string, std::string> GitProgram::environment() {
    ProcessEnvironment environment = Process::currentEnvironment();
    for (std::string_view name : scrubbedVariables)
        environment.erase(std::string(name));
    // The listed names match only exactly, so the numbered GIT_CONFIG_KEY_n and GIT_CONFIG_VALUE_n
    // pairs are removed by prefix. erase returns the next iterator, which keeps the loop valid
    // while it removes entries.
    for (auto it = environment.begin(); it != environment.end();) {
        bool numbered =
            it->first.starts_with("GIT_CONFIG_KEY_") || it->first.starts_with("GIT_CONFIG_VALUE_");
        it = numbered ? environment.erase(it) : std::next(it);
    }
    // With a prompt value of "0", git fails instead of asking on the terminal for a user name or
    // password.
    environment.insert_or_assign("GIT_TERMINAL_PROMPT", std::string(1, '0'));
    // An empty list of the transports git may use: none, whatever any
    // "protocol.*" setting allows.
    environment.insert_or_assign("GIT_ALLOW_PROTOCOL", std::string());
    // Replacement objects would show other versions than those recorded.
    environment.insert_or_assign("GIT_NO_REPLACE_OBJECTS", std::string(1, '1'));
    return environment;
}

const std::vector<std::string> &GitProgram::fixedSettings() {
    static const std::vector<std::string> settings = {
        "core.hooksPath=/dev/null",
        "core.fsmonitor=false",
        "commit.gpgsign=false",
        "log.showSignature=false",
        // The mail map is a file of the book folder, which git never reads.
        "log.mailmap=false",
        "core.splitIndex=false",
        "core.untrackedCache=false",
        // Never permissions that let other users write the history.
        "core.sharedRepository=false",
    };
    return settings;
}

GitProgram::Result GitProgram::run(const std::vector<std::string> &arguments,
                                   const std::optional<std::string> &input,
                                   std::optional<std::size_t> outputLimit) const {
    // Both public overloads end in the private one. A run given streams takes no input string.
    return run(arguments, input, nullptr, outputLimit);
}

GitProgram::Result GitProgram::run(const std::vector<std::string> &arguments,
                                   const ProcessStreams &streams,
                                   std::optional<std::size_t> outputLimit) const {
    return run(arguments, std::nullopt, &streams, outputLimit);
}

GitProgram::Result GitProgram::run(const std::vector<std::string> &arguments,
                                   const std::optional<std::string> &input,
                                   const ProcessStreams *streams,
                                   std::optional<std::size_t> outputLimit) const {
    ProcessRequest request;
    request.program = program_;
    // The repository named, never looked for; the folder named too, so that
    // no setting of the repository points git at another one, though none of
    // the commands run here reads or writes it.
    request.arguments = {"--git-dir=" + (root_ / ".git").string(), "--work-tree=" + root_.string(),
                         "--no-pager"};
    // Each setting becomes a "-c" pair placed before the caller's arguments, so git reads it as a
    // global option that applies to the command that follows.
    for (const std::string &setting : fixedSettings()) {
        request.arguments.emplace_back("-c");
        request.arguments.push_back(setting);
    }
    request.arguments.insert(request.arguments.end(), arguments.begin(), arguments.end());
    request.environment = environment();
    request.input = input;
    request.outputLimit = outputLimit;
    ProcessResult result = streams ? Process::run(request, *streams) : Process::run(request);
    return Result{std::move(result.output), std::move(result.errorOutput),
                  result.succeeded(),       result.outputCut,
                  result.exitStatus,        result.signal,
                  result.processID};
}

std::string GitProgram::output(const std::vector<std::string> &arguments,
                               const std::optional<std::string> &input) const {
    Result result = run(arguments, input);
    // The output of a failed run is dropped, and the error names the command.
    if (result.succeeded)
        return std::move(result.output);
    throw failure(arguments, result);
}

bool GitProgram::isSafeRevision(const std::string &revision) {
    // A leading "-" would make git read the revision as an option, for example "--output=x", and a
    // NUL cannot pass in a program argument.
    return !revision.empty() && revision.front() != '-' && revision.find('\0') == std::string::npos;
}

CommandError GitProgram::failure(const std::vector<std::string> &arguments, const Result &result) {
    // Error output that is not valid UTF-8 is dropped whole. An empty text then names the signal
    // when there is one, and otherwise the exit status: status 128 with nothing said gives "git
    // fsck: ended with status 128 without a word." With no arguments the message starts "git : ".
    std::string errorText =
        Unicode::isValidUTF8(result.errorOutput) ? result.errorOutput : std::string();
    if (errorText.empty() && result.signal)
        errorText = "ended by signal " + std::to_string(*result.signal) + " without a word.\n";
    else if (errorText.empty() && result.exitStatus)
        errorText =
            "ended with status " + std::to_string(*result.exitStatus) + " without a word.\n";
    return CommandError("git " + (arguments.empty() ? std::string() : arguments.front()) + ": " +
                        errorText);
}

CommandError GitProgram::unreadable(const std::string &what, const std::string &why) const {
    // git's words are trimmed and follow the hint on a line of their own.
    std::string_view said = Unicode::trimWhitespace(why);
    return CommandError("Cannot read " + what + " of the book " + root_.string() +
                        " from its git repository; \u201cgit fsck\u201d in the book folder tells "
                        "what is damaged.\n" +
                        std::string(said));
}

CommandError GitProgram::unreadable(const std::string &what,
                                    const std::vector<std::string> &arguments,
                                    const Result &result) const {
    // Here the `why` is the whole text of `failure`, so it keeps the "git <command>: " prefix.
    return unreadable(what, failure(arguments, result).what());
}

} // namespace plumet
