#include "AI/SignIn.hpp"

#include "AI/AITools.hpp"

#include "Support/FakeAITools.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Mode {
    unsigned permissions = 0;
    unsigned owner = 0;
};

Mode modeOf(const fs::path &path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return {static_cast<unsigned>(info.st_mode & 07777), static_cast<unsigned>(info.st_uid)};
}

// The script for a tool whose path holds blanks and a quote reaches the shell
// intact, in a fresh owner-only folder of its own in the temporary
// directory, and is readable and runnable by its owner alone.
TEST(SignIn, WritesTheScriptExclusivelyInAFolderOfItsOwn) {
    testing::TemporaryFolder tmp;
    testing::ScopedEnvironment environment;
    environment.set("TMPDIR", tmp.path().string());

    std::string line = AITools::signInCommand(AIProvider::claude, "/tmp/a b/it's/claude");
    fs::path script = SignIn::writeScript(line);
    EXPECT_EQ(testing::readFile(script), "#!/bin/sh\n/bin/rm -f -- '" + script.string() +
                                             "'\n/bin/rmdir -- '" + script.parent_path().string() +
                                             "'\n'/tmp/a b/it'\\''s/claude' auth login\n");
    EXPECT_EQ(script.parent_path().parent_path(), tmp.path());
    std::string name = script.filename().string();
    EXPECT_EQ(name.rfind("plumet-signin-", 0), 0u) << name;
    EXPECT_EQ(name.size(), std::string("plumet-signin-").size() + 6 + 3) << name;
    EXPECT_EQ(script.extension(), ".sh");
    EXPECT_EQ(script.parent_path().filename().string().rfind("plumet-signin-", 0), 0u);
    EXPECT_EQ(modeOf(script).permissions, 0700u);
    EXPECT_EQ(modeOf(script.parent_path()).permissions, 0700u);
    EXPECT_EQ(modeOf(script).owner, ::getuid());

    // Every sign-in gets its own folder and script; earlier ones stay until
    // they run.
    fs::path second = SignIn::writeScript(line);
    EXPECT_NE(second.parent_path(), script.parent_path());
    EXPECT_TRUE(fs::exists(script));

    // The script the shell runs passes the path as one word, and removes
    // itself and its folder as it starts, whatever the folder is named.
    environment.set("TMPDIR", (tmp / "it's a \"temp\" $HOME").string());
    fs::create_directories(tmp / "it's a \"temp\" $HOME");
    fs::path echoing = SignIn::writeScript("printf '[%s]' '/tmp/a b/it'\\''s/claude' auth login");
    testing::TemporaryFolder out;
    std::string command = SignIn::shellQuoted(echoing.string()) + " > " +
                          SignIn::shellQuoted((out / "said").string());
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(testing::readFile(out / "said"), "[/tmp/a b/it's/claude][auth][login]");
    EXPECT_FALSE(fs::exists(echoing.parent_path()));
    EXPECT_TRUE(fs::is_directory(tmp / "it's a \"temp\" $HOME"));
}

TEST(SignIn, ChoosesTheFirstTerminalInstalledInItsOwnForm) {
    fs::path script = "/run/user/1000/plumet-signin-x/plumet-signin-abcdef.sh";
    struct Case {
        std::vector<std::string> installed;
        std::vector<std::string> command;
    };
    const Case cases[] = {
        {{"xterm", "konsole", "x-terminal-emulator"},
         {"/bin/x-terminal-emulator", "-e", script.string()}},
        {{"xterm", "gnome-terminal", "konsole"}, {"/bin/gnome-terminal", "--", script.string()}},
        {{"xterm", "konsole"}, {"/bin/konsole", "-e", script.string()}},
        {{"xterm", "xfce4-terminal"}, {"/bin/xfce4-terminal", "-x", script.string()}},
        {{"xterm"}, {"/bin/xterm", "-e", script.string()}},
    };
    for (const Case &c : cases) {
        auto find = [&](std::string_view name) -> std::optional<fs::path> {
            for (const std::string &installed : c.installed) {
                if (installed == name)
                    return "/bin/" + installed;
            }
            return std::nullopt;
        };
        EXPECT_EQ(SignIn::terminalCommand(script, find), c.command) << c.command.front();
    }
    auto none = [](std::string_view) -> std::optional<fs::path> { return std::nullopt; };
    EXPECT_EQ(SignIn::terminalCommand(script, none), std::nullopt);
}

// The terminal is started from an argument vector and left running: the
// call returns before the terminal ends, and the script path arrives as one
// argument whatever it holds.
TEST(SignIn, StartsTheTerminalWithoutWaitingForIt) {
    testing::TemporaryFolder folder;
    fs::create_directories(folder / "bin");
    fs::path record = folder / "argv";
    testing::writeFile(folder / "bin/x-terminal-emulator",
                       "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                           record.string() + ".part'\n/bin/sleep 2\n/bin/mv '" + record.string() +
                           ".part' '" + record.string() + "'\n");
    ::chmod((folder / "bin/x-terminal-emulator").c_str(), 0755);
    testing::ScopedEnvironment environment;
    environment.set("PATH", (folder / "bin").string());

    fs::path script = folder / "a b's" / "plumet-signin-abcdef.sh";
    auto started = std::chrono::steady_clock::now();
    SignIn::openInTerminal(script);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1500ms);
    auto until = started + 30s;
    while (!fs::exists(record) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(20ms);
    EXPECT_EQ(testing::readFile(record), "-e\n" + script.string() + "\n");

    environment.set("PATH", (folder / "empty").string());
    if (!SignIn::terminalCommand(script)) { // no terminal on this machine either
        EXPECT_THROW(SignIn::openInTerminal(script), std::runtime_error);
    }
}

} // namespace
} // namespace plumet
