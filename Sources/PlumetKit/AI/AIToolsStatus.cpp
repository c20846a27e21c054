#include "AI/AITools.hpp"

#include "Base/Unicode.hpp"

#include <nlohmann/json.hpp>

namespace plumet {

static constexpr const char *notSignedIn = "Not signed in.";

static void judgeClaude(AIStatus &status, const AITools::RunResult &result) {
    // Only standard output counts; what the tool says on standard error or its
    // exit status does not.
    auto answer = nlohmann::json::parse(result.output, nullptr, false);
    auto loggedIn = answer.is_object() ? answer.find("loggedIn") : answer.end();
    if (!answer.is_object() || loggedIn == answer.end() || !loggedIn->is_boolean() ||
        !loggedIn->get<bool>()) {
        status.detail = notSignedIn;
        return;
    }
    std::string method = "none";
    if (auto found = answer.find("authMethod"); found != answer.end() && found->is_string())
        method = found->get<std::string>();
    if (Unicode::lowercased(method).find("api") != std::string::npos) {
        status.detail = "Signed in with an API key — that bills per use. Sign in with your "
                        "Claude subscription instead.";
        return;
    }
    status.signedIn = true;
    status.detail = "Signed in (" + method + ").";
}

static void judgeChatGPT(AIStatus &status, const AITools::RunResult &result) {
    std::string said =
        Unicode::lowercased(Unicode::trimWhitespace(result.output + result.errorOutput));
    if (said.find("api key") != std::string::npos) {
        status.detail =
            "Signed in with an API key — that bills per use. Sign in with ChatGPT instead.";
        return;
    }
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

std::string AITools::signInCommand(AIProvider provider, const std::string &path) {
    // In single quotes the shell takes every character literally; a single
    // quote itself ends the quoting, is written escaped, and quoting resumes.
    std::string quoted = "'";
    for (char c : path) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    quoted += "'";
    return quoted + (provider == AIProvider::claude ? " auth login" : " login");
}

} // namespace plumet
