#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plumet {

// Signing in to an AI tool happens in the tool's own dialogue, in a terminal
// window: the application writes the sign-in command line into a small shell
// script and has the desktop's terminal run it. Nothing here waits for the
// sign-in or learns how it went.
namespace SignIn {

// A text as one word for the shell, whatever it holds: in single quotes,
// each single quote of it written as '\''.
std::string shellQuoted(std::string_view text);

// The text of the script at `script`: "#!/bin/sh\n", the lines that remove
// the script and its folder, the command line and one "\n". The shell that
// runs it has the file open already, so it goes as soon as it has started.
std::string scriptText(std::string_view commandLine, const std::filesystem::path &script);

// Writes the script as "plumet-signin-" + 6 characters + ".sh" into a fresh
// owner-only folder in the temporary directory, created exclusively with the
// mode 0700, so that no other user can read, swap or change it between its
// writing and its run. The script and its folder stay until the terminal
// runs it, which removes both (see `scriptText`), or until whoever wrote it
// removes them. Returns the script's path; throws std::system_error when the
// folder or the file cannot be made.
std::filesystem::path writeScript(std::string_view commandLine);

// Finds an executable by name in the folders of PATH and the system's usual
// folders; absent when there is none.
using ExecutableFinder = std::function<std::optional<std::filesystem::path>(std::string_view)>;
std::optional<std::filesystem::path> findExecutable(std::string_view name);

// The argument vector that runs the script in a new terminal window: Debian's
// "x-terminal-emulator -e SCRIPT" when it is installed, else the first of
// gnome-terminal, konsole, xfce4-terminal and xterm found, each in its own
// form. Absent when there is no terminal.
std::optional<std::vector<std::string>>
terminalCommand(const std::filesystem::path &script, const ExecutableFinder &find = findExecutable);

// Starts the terminal on the script and returns without waiting for it.
// Throws std::runtime_error when no terminal is installed and
// std::system_error when it cannot be started.
void openInTerminal(const std::filesystem::path &script);

} // namespace SignIn

} // namespace plumet
