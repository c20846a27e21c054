#pragma once

#include "AI/AIProvider.hpp"
#include "AI/AIStatus.hpp"

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace plumet {

// Finds, probes and runs the outside AI command-line tools (`claude` for
// Claude, `codex` for ChatGPT). Every operation is synchronous, keeps no state
// and may run on any thread, several at once; the slow ones block their thread
// for as long as the tool works, so an application calls them only from
// background work.
namespace AITools {

using Seconds = std::chrono::duration<double>;

// The callers' time-outs.
inline constexpr Seconds statusTimeout{20.0};
inline constexpr Seconds textTimeout{600.0};
inline constexpr Seconds pictureTimeout{900.0};

// How a tool run ended and what it printed.
struct RunResult {
    // The exit status; for a child ended by a signal, the signal's number.
    int status = 0;
    // Standard output as UTF-8 text; empty when its bytes are not valid UTF-8.
    std::string output;
    // Standard error, the same way.
    std::string errorOutput;

    bool operator==(const RunResult &) const = default;
};

// The full path of the provider's tool, or none. Looks first at the saved
// path (the user default "plumet.<provider>.path"), then in every absolute
// folder of PATH and the usual install folders, then in the provider's own
// install place. Only existence checks; never fails, starts nothing.
std::optional<std::string> find(AIProvider provider);

// Finds the tool and asks it whether it is signed in with a subscription
// (an API-key sign-in does not count). Never throws: every failure is a
// status with `signedIn` false and a sentence saying why. Slow (up to the
// 20 s status time-out).
AIStatus status(AIProvider provider);

// The shell line that signs the author in with the tool at `path`: the path
// quoted so that the shell takes it literally, a blank, then "auth login"
// (Claude) or "login" (ChatGPT). Handed to a terminal, never run here.
std::string signInCommand(AIProvider provider, const std::string &path);

// The environment a tool runs in: this process's environment without the
// variables that could carry a key, token or endpoint past the author's
// sign-in, and with PATH set to a fixed list under the home folder and the
// system folders.
std::map<std::string, std::string> cleanEnvironment();

// Runs a program in the clean environment, feeds it `input` (the pipe is
// closed afterwards; absent input gives an empty stream), collects both
// outputs and stops it at the time-out: SIGTERM to its whole process group,
// SIGKILL half a second later. Throws std::system_error, unchanged, only when
// the program cannot be started; whatever the program does comes back as a
// result.
RunResult run(const std::string &program, const std::vector<std::string> &arguments,
              const std::optional<std::string> &input,
              const std::optional<std::filesystem::path> &cwd, Seconds timeout);

// Ends every tool run still going, with whatever the tool started (its
// process group): asked to stop, then killed half a second later. Each run
// returns as the tool's failure. For an application that quits, so that no
// tool outlives it.
void endRunningTools();

// Hands one prompt (on standard input) to the provider's tool, run once in a
// fresh owner-only work folder "plumet-ai-<UUID>" in the temporary directory
// that is removed afterwards, and returns the answer text exactly as it came.
// `images` are attached for ChatGPT and ignored for Claude. Throws AIError
// when the tool is missing, not signed in or gives no answer, and
// std::system_error when the work folder cannot be made or the tool cannot be
// started.
std::string ask(AIProvider provider, const std::string &prompt,
                const std::vector<std::filesystem::path> &images, Seconds timeout);

// Has ChatGPT generate exactly one picture for `prompt`, with `references`
// attached, and returns the newest picture file in its generated-images folder
// (~/.codex/generated_images) made since the request started. The file is
// neither moved nor deleted. Throws what `ask` throws, or AIError when no new
// picture is found.
std::filesystem::path makePicture(const std::string &prompt,
                                  const std::vector<std::filesystem::path> &references,
                                  Seconds timeout);

} // namespace AITools

} // namespace plumet
