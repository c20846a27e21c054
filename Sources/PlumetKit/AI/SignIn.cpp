#include "AI/SignIn.hpp"

#include "Platform/FileSystem.hpp"
#include "Platform/Hash.hpp"
#include "Platform/Process.hpp"

#include <stdexcept>

namespace plumet {

namespace fs = std::filesystem;

std::string SignIn::shellQuoted(std::string_view text) {
    // In single quotes the shell takes every character literally; a single
    // quote itself ends the quoting, is written escaped, and quoting resumes.
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

std::string SignIn::scriptText(std::string_view commandLine, const fs::path &script) {
    // By their full paths: the search path the terminal hands on may be
    // anything.
    return "#!/bin/sh\n/bin/rm -f -- " + shellQuoted(script.string()) + "\n/bin/rmdir -- " +
           shellQuoted(script.parent_path().string()) + "\n" + std::string(commandLine) + "\n";
}

fs::path SignIn::writeScript(std::string_view commandLine) {
    fs::path folder = fs::temp_directory_path() / ("plumet-signin-" + Hash::randomUUID());
    FileSystem::createPrivateFolder(folder);
    fs::path script = folder / ("plumet-signin-" + Hash::randomUUID().substr(0, 6) + ".sh");
    FileSystem::createNewFile(script, scriptText(commandLine, script), 0700);
    return script;
}

std::optional<fs::path> SignIn::findExecutable(std::string_view name) {
    std::vector<fs::path> folders = FileSystem::searchPathFolders();
    for (const char *folder : {"/usr/local/bin", "/usr/bin", "/bin"})
        folders.emplace_back(folder);
    for (const fs::path &folder : folders) {
        // isExecutableFile refuses relative folders: they would depend on
        // where the application was started.
        if (fs::path candidate = folder / name; FileSystem::isExecutableFile(candidate))
            return candidate;
    }
    return std::nullopt;
}

std::optional<std::vector<std::string>> SignIn::terminalCommand(const fs::path &script,
                                                                const ExecutableFinder &find) {
    // Each terminal's own way of running a program from an argument vector;
    // the script is one argument, never a line a shell would split.
    struct Terminal {
        const char *name;
        std::vector<std::string> beforeScript;
    };
    const Terminal terminals[] = {
        {"x-terminal-emulator", {"-e"}}, {"gnome-terminal", {"--"}}, {"konsole", {"-e"}},
        {"xfce4-terminal", {"-x"}},      {"xterm", {"-e"}},
    };
    for (const Terminal &terminal : terminals) {
        auto program = find(terminal.name);
        if (!program)
            continue;
        std::vector<std::string> command{program->string()};
        command.insert(command.end(), terminal.beforeScript.begin(), terminal.beforeScript.end());
        command.push_back(script.string());
        return command;
    }
    return std::nullopt;
}

void SignIn::openInTerminal(const fs::path &script) {
    auto command = terminalCommand(script);
    if (!command)
        throw std::runtime_error("No terminal program is installed.");
    ProcessRequest request;
    request.program = command->front();
    request.arguments.assign(command->begin() + 1, command->end());
    request.environment = Process::currentEnvironment();
    Process::start(request);
}

} // namespace plumet
