/*
 * Runs a command line in a terminal through a script that SignIn writes. It keeps the folders of
 * scripts that started, so a post routine removes them when the application object goes.
 */
#include "Desktop/Terminal.hpp"

#include "Desktop/TerminalWindow.hpp"

#include "AI/SignIn.hpp"

#include <QCoreApplication>

#include <exception>
#include <filesystem>
#include <utility>
#include <vector>

namespace plumet {

namespace fs = std::filesystem;

namespace {

// The folders of the scripts written in this run.
std::vector<fs::path> &scriptFolders() {
    static std::vector<fs::path> folders;
    return folders;
}

void removeFolder(const fs::path &folder) {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

} // namespace

void Terminal::run(const std::string &commandLine) {
    fs::path script;
    try {
        script = SignIn::writeScript(commandLine);
    } catch (const std::exception &) {
        return;
    }
    if (!Desktop::service<TerminalWindow>().run(script)) {
        // Nothing started, so the script's whole folder goes at once.
        removeFolder(script.parent_path());
        return;
    }
    static bool removedAtQuit = false;
    // The post routine is registered on the first started script only.
    if (!std::exchange(removedAtQuit, true))
        qAddPostRoutine(&Terminal::removeScripts);
    scriptFolders().push_back(script.parent_path());
}

void Terminal::removeScripts() {
    // The list is emptied before removal, so a second call finds nothing; failures and folders
    // already gone are ignored.
    for (const fs::path &folder : std::exchange(scriptFolders(), {}))
        removeFolder(folder);
}

} // namespace plumet
