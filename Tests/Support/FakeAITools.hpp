#pragma once

#include "Support/ScopedEnvironment.hpp"
#include "Support/TemporaryFolder.hpp"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace plumet::testing {

// True when a real `claude` or `codex` lies in one of the system folders the
// finder always searches: tests that expect no tool to be found skip then.
inline bool realAIToolInstalled() {
    for (const char *folder : {"/opt/homebrew/bin/", "/usr/local/bin/", "/usr/bin/"}) {
        for (const char *name : {"claude", "codex"}) {
            if (std::filesystem::exists(std::string(folder) + name))
                return true;
        }
    }
    return false;
}

// A private world for the AI tools, set up for one test: its own home folder
// (HOME), settings folder (XDG_CONFIG_HOME), temporary directory (TMPDIR) and a
// folder of fake tools that is the only entry of PATH. Fake tools are shell
// scripts that record how they were run into `records()`:
//   <name>.args  the arguments, each followed by a NUL byte;
//   <name>.env   the environment, as `env` prints it;
//   <name>.cwd   the working folder;
//   <name>.stdin what they read on standard input (when the script reads it:
//                the script body may run `cat > "$R.stdin"`).
// In a script body, $R is the records prefix of that tool.
class FakeAIWorld {
  public:
    FakeAIWorld() {
        for (const char *sub : {"home", "config", "tmp", "bin", "records"})
            std::filesystem::create_directories(folder_ / sub);
        environment_.set("HOME", home().string());
        environment_.set("XDG_CONFIG_HOME", (folder_ / "config").string());
        environment_.set("TMPDIR", tmp().string());
        environment_.set("PATH", bin().string());
    }

    const std::filesystem::path &root() const { return folder_.path(); }
    std::filesystem::path home() const { return folder_ / "home"; }
    std::filesystem::path tmp() const { return folder_ / "tmp"; }
    std::filesystem::path bin() const { return folder_ / "bin"; }
    std::filesystem::path records() const { return folder_ / "records"; }
    ScopedEnvironment &environment() { return environment_; }

    // Writes an executable fake tool `<folder>/<name>` whose body runs after
    // the recording prologue.
    std::filesystem::path writeTool(const std::string &name, const std::string &body,
                                    const std::optional<std::filesystem::path> &folder = {}) {
        auto path = folder.value_or(bin()) / name;
        std::string script = "#!/bin/sh\n"
                             "R='" +
                             (records() / name).string() +
                             "'\n"
                             ": > \"$R.args\"\n"
                             "for a in \"$@\"; do printf '%s\\0' \"$a\" >> \"$R.args\"; done\n"
                             "env > \"$R.env\"\n"
                             "pwd > \"$R.cwd\"\n" +
                             body + "\n";
        writeFile(path, script);
        ::chmod(path.c_str(), 0755);
        return path;
    }

    // Saves a file's contents for a fake to print or copy; returns its path.
    std::filesystem::path cannedFile(const std::string &name, const std::string &contents) {
        auto path = records() / ("canned-" + name);
        writeFile(path, contents);
        return path;
    }

    // A `claude` that reads its prompt and answers with a JSON result object.
    std::filesystem::path claudeAnswering(const std::string &result, bool isError = false) {
        nlohmann::json answer = {{"type", "result"}, {"is_error", isError}, {"result", result}};
        return claudePrinting(answer.dump());
    }

    // A `claude` that reads its prompt and prints `output` as it stands.
    std::filesystem::path claudePrinting(const std::string &output) {
        auto canned = cannedFile("claude-output", output);
        return writeTool("claude", "cat > \"$R.stdin\"\ncat '" + canned.string() + "'");
    }

    // A `codex` that reads its prompt, writes `lastMessage` to the file after
    // "-o", runs `more` (shell lines) and exits with `status`.
    std::filesystem::path codexAnswering(const std::string &lastMessage,
                                         const std::string &more = "", int status = 0) {
        auto canned = cannedFile("codex-last", lastMessage);
        return writeTool("codex", lastMessageFile() + "cat > \"$R.stdin\"\n" + "cat '" +
                                      canned.string() + "' > \"$out\"\n" + more + "\nexit " +
                                      std::to_string(status));
    }

    // Shell lines that set $out to the argument after "-o".
    static std::string lastMessageFile() {
        return "out=''; prev=''\n"
               "for a in \"$@\"; do [ \"$prev\" = -o ] && out=\"$a\"; prev=\"$a\"; done\n";
    }

    // What a fake recorded.
    std::vector<std::string> arguments(const std::string &name) const {
        std::string all = readFile(records() / (name + ".args"));
        std::vector<std::string> list;
        std::size_t start = 0;
        for (std::size_t end = all.find('\0'); end != std::string::npos;
             start = end + 1, end = all.find('\0', start))
            list.push_back(all.substr(start, end - start));
        return list;
    }
    std::map<std::string, std::string> recordedEnvironment(const std::string &name) const {
        std::map<std::string, std::string> variables;
        std::string all = readFile(records() / (name + ".env"));
        std::size_t start = 0;
        while (start < all.size()) {
            std::size_t end = all.find('\n', start);
            if (end == std::string::npos)
                end = all.size();
            std::string line = all.substr(start, end - start);
            if (auto equals = line.find('='); equals != std::string::npos)
                variables[line.substr(0, equals)] = line.substr(equals + 1);
            start = end + 1;
        }
        return variables;
    }
    std::string input(const std::string &name) const {
        return readFile(records() / (name + ".stdin"));
    }
    std::string workingFolder(const std::string &name) const {
        std::string folder = readFile(records() / (name + ".cwd"));
        if (!folder.empty() && folder.back() == '\n')
            folder.pop_back();
        return folder;
    }

    // Saves a tool path in the settings file, as the author may.
    void saveSetting(const std::string &key, const std::string &value) {
        writeFile(folder_ / "config/talewick/settings.ini",
                  "[General]\n" + key + "=" + value + "\n");
    }

  private:
    TemporaryFolder folder_;
    ScopedEnvironment environment_;
};

} // namespace plumet::testing
