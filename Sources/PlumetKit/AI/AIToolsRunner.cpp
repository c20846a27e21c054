#include "AI/AITools.hpp"

#include "AI/AIError.hpp"
#include "AI/WorkFolder.hpp"
#include "Base/HomeFolder.hpp"
#include "Base/Unicode.hpp"
#include "Platform/FileSystem.hpp"
#include "Platform/JSON.hpp"
#include "Platform/Process.hpp"

#include <array>
#include <string_view>

namespace plumet {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Variables through which a tool would use a key, a token or an endpoint of
// their own instead of the author's sign-in.
static constexpr std::array<std::string_view, 6> removedVariables{
    "ANTHROPIC_API_KEY", "ANTHROPIC_AUTH_TOKEN", "OPENAI_API_KEY",
    "CODEX_API_KEY",     "ANTHROPIC_BASE_URL",   "OPENAI_BASE_URL",
};

std::map<std::string, std::string> AITools::cleanEnvironment() {
    auto environment = Process::currentEnvironment();
    for (std::string_view name : removedVariables)
        environment.erase(std::string(name));
    environment["PATH"] =
        HomeFolder::current().string() +
        "/.local/bin:/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin";
    return environment;
}

static std::string utf8OrEmpty(std::string bytes) {
    return Unicode::isValidUTF8(bytes) ? std::move(bytes) : std::string();
}

AITools::RunResult AITools::run(const std::string &program,
                                const std::vector<std::string> &arguments,
                                const std::optional<std::string> &input,
                                const std::optional<fs::path> &cwd, Seconds timeout) {
    ProcessRequest request;
    request.program = program;
    request.arguments = arguments;
    if (cwd)
        request.workingDirectory = cwd->string();
    request.environment = cleanEnvironment();
    // Without input the tool still gets a pipe, closed at once, as its input.
    request.input = input.value_or(std::string());
    request.timeout = std::chrono::ceil<std::chrono::milliseconds>(std::max(timeout, Seconds(0)));
    request.killGrace = 500ms;
    // A tool's leftovers holding its outputs do not keep the caller waiting
    // once the tool itself has ended.
    request.lingerAfterExit = 500ms;
    auto result = Process::run(request);
    RunResult outcome;
    outcome.status = result.exitStatus.value_or(result.signal.value_or(0));
    outcome.output = utf8OrEmpty(std::move(result.output));
    outcome.errorOutput = utf8OrEmpty(std::move(result.errorOutput));
    return outcome;
}

void AITools::endRunningTools() {
    // Only the tools run in process groups of their own (`run` gives every
    // one a time-out); git and the other helpers stay in ours.
    Process::endOwnGroups(500ms);
}

// The last `count` user-perceived characters of a text.
static std::string lastCharacters(std::string_view text, std::size_t count) {
    auto characters = Unicode::graphemes(text);
    if (characters.size() <= count)
        return std::string(text);
    std::size_t start =
        static_cast<std::size_t>(characters[characters.size() - count].data() - text.data());
    return std::string(text.substr(start));
}

static std::string bothOutputs(const AITools::RunResult &result) {
    return std::string(Unicode::trimWhitespace(result.output + result.errorOutput));
}

static std::string askClaude(const std::string &tool, const std::string &prompt,
                             const WorkFolder &folder, AITools::Seconds timeout) {
    // Print mode with a JSON answer, no tools, no outside servers and nothing
    // kept of the session: the tool only answers.
    const std::vector<std::string> arguments{"-p",
                                             "--output-format",
                                             "json",
                                             "--safe-mode",
                                             "--tools",
                                             "",
                                             "--strict-mcp-config",
                                             "--no-session-persistence"};
    auto result = AITools::run(tool, arguments, prompt, folder.path(), timeout);

    auto answer = JSON::readObject(result.output);
    std::string text;
    bool isError = true;
    if (answer) {
        if (auto found = answer->texts.find("result"); found != answer->texts.end())
            text = found->second;
        auto error = answer->flags.find("is_error");
        isError = error != answer->flags.end() && error->second;
    }
    if (!isError)
        return text;

    if (text.empty())
        text = bothOutputs(result);
    if (text.find("Not logged in") != std::string::npos || text.find("/login") != std::string::npos)
        throw AIError("Claude is not signed in. Settings ▸ AI ▸ Sign in.");
    // A tool that ended (or was stopped) having written nothing leaves the
    // author only this to go on, as ChatGPT's failure says.
    if (text.empty())
        throw AIError("Claude gave no answer and wrote nothing.");
    throw AIError("Claude: " + std::string(Unicode::firstGraphemes(text, 300)));
}

static std::string askChatGPT(const std::string &tool, const std::string &prompt,
                              const std::vector<fs::path> &images, const WorkFolder &folder,
                              AITools::Seconds timeout) {
    fs::path lastMessage = folder.path() / "last.txt";
    // A read-only sandbox; the last message goes to a file of ours, the
    // prompt comes on standard input ("-").
    std::vector<std::string> arguments{
        "exec", "--skip-git-repo-check", "--sandbox", "read-only",         "--color", "never",
        "-C",   folder.path().string(),  "-o",        lastMessage.string()};
    for (const auto &image : images) {
        arguments.push_back("-i");
        arguments.push_back(image.string());
    }
    arguments.push_back("-");
    auto result = AITools::run(tool, arguments, prompt, folder.path(), timeout);

    auto answer = FileSystem::readRegularFile(lastMessage);
    if (answer && !answer->empty() && Unicode::isValidUTF8(*answer))
        return *answer;

    std::string outputs = bothOutputs(result);
    std::string lowered = Unicode::lowercased(outputs);
    if (lowered.find("login") != std::string::npos ||
        lowered.find("not logged") != std::string::npos)
        throw AIError("ChatGPT is not signed in. Settings ▸ AI ▸ Sign in.");
    // What the tool wrote is all the author learns of why.
    if (outputs.empty())
        throw AIError("ChatGPT gave no answer and wrote nothing.");
    throw AIError("ChatGPT gave no answer: " + lastCharacters(outputs, 300));
}

std::string AITools::ask(AIProvider provider, const std::string &prompt,
                         const std::vector<fs::path> &images, Seconds timeout) {
    auto tool = find(provider);
    if (!tool)
        throw AIError(std::string(title(provider)) + " is not installed on this computer.");
    WorkFolder folder("plumet-ai-");
    if (provider == AIProvider::claude)
        return askClaude(*tool, prompt, folder, timeout);
    return askChatGPT(*tool, prompt, images, folder, timeout);
}

} // namespace plumet
