/*
 * Works out whether a provider's command-line tool is installed and signed in with a subscription
 * rather than a per-use key, and gives the shell command that signs it in. `status` finds the tool
 * and runs its status command with no input, no working directory and the status time-out. It then
 * hands the result to the judge for that provider, which sets `signedIn` and `detail`. A tool that
 * cannot be started leaves the status not signed in, with a message naming its path.
 */
#include "AI/AITools.hpp"

#include "AI/SignIn.hpp"

#include "Base/Unicode.hpp"
#include "Platform/JSON.hpp"

namespace plumet {

static constexpr const char *notSignedIn = "Not signed in.";

static void judgeClaude(AIStatus &status, const AITools::RunResult &result) {
    // Only standard output counts; what the tool says on standard error or its
    // exit status does not.
    std::optional<JSON::Members> answer = JSON::readObject(result.output);
    // An answer that is no JSON object, one without the `loggedIn` flag and one where it is false
    // all count as not signed in.
    if (!answer || !answer->flags.contains("loggedIn") || !answer->flags.at("loggedIn")) {
        status.detail = notSignedIn;
        return;
    }
    // Stays "none" when the answer has no `authMethod`, so the detail then reads "Signed in
    // (none).".
    std::string method = "none";
    if (auto found = answer->texts.find("authMethod"); found != answer->texts.end())
        method = found->second;
    // Any method whose name holds "api" in any case, such as "apiKey", is refused and leaves
    // `signedIn` false.
    if (Unicode::lowercased(method).find("api") != std::string::npos) {
        status.detail = "Signed in with an API key — that bills per use. Sign in with your "
                        "Claude subscription instead.";
        return;
    }
    status.signedIn = true;
    status.detail = "Signed in (" + method + ").";
}

static void judgeChatGPT(AIStatus &status, const AITools::RunResult &result) {
    // Both streams are joined and lowercased, so the words match whichever stream and case the
    // tool uses.
    std::string said =
        Unicode::lowercased(Unicode::trimWhitespace(result.output + result.errorOutput));
    // Checked before the exit status, so a tool that reports an API key is refused even when it
    // ends with 0.
    if (said.find("api key") != std::string::npos) {
        status.detail =
            "Signed in with an API key — that bills per use. Sign in with ChatGPT instead.";
        return;
    }
    // Both must hold: with "logged in using chatgpt" but exit status 1, or status 0 without the
    // word, it is not signed in.
    if (result.status != 0 || said.find("chatgpt") == std::string::npos) {
        status.detail = notSignedIn;
        return;
    }
    status.signedIn = true;
    status.detail = "Signed in with ChatGPT.";
}

AIStatus AITools::status(AIProvider provider) {
    AIStatus status;
    status.provider = provider;
    status.path = find(provider);
    if (!status.path) {
        status.detail = provider == AIProvider::claude
                            ? "Claude Code is not installed."
                            : "The ChatGPT app (with its codex tool) is not installed.";
        return status;
    }
    const std::vector<std::string> arguments =
        provider == AIProvider::claude ? std::vector<std::string>{"auth", "status", "--json"}
                                       : std::vector<std::string>{"login", "status"};
    RunResult result;
    try {
        result = run(*status.path, arguments, std::nullopt, std::nullopt, statusTimeout);
    } catch (const std::exception &) {
        status.detail = "Could not start " + *status.path + ".";
        return status;
    }
    if (provider == AIProvider::claude)
        judgeClaude(status, result);
    else
        judgeChatGPT(status, result);
    return status;
}

// The path is shell-quoted so that one with spaces stays a single word before " auth login" or "
// login".
std::string AITools::signInCommand(AIProvider provider, const std::string &path) {
    return SignIn::shellQuoted(path) + (provider == AIProvider::claude ? " auth login" : " login");
}

} // namespace plumet
