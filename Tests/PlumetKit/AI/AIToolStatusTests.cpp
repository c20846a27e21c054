/*
 * Checks how AITools::status reads the sign-in state of the claude and codex command-line tools,
 * and how AITools::signInCommand quotes a tool path. Each status case writes a fake tool into a
 * FakeAIWorld whose bin folder is where the status lookup finds it. That tool prints set text on
 * both streams and exits with a set status. The test then compares the whole AIStatus and the
 * arguments the tool was run with. The last test runs each sign-in line through /bin/sh to show
 * the quoting holds up against spaces, quotes and shell syntax.
 */
#include "AI/AITools.hpp"

#include "Platform/Process.hpp"
#include "Support/FakeAITools.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using testing::FakeAIWorld;

// One table row: what the fake tool prints on standard output and on standard error, its exit
// status, and the signedIn flag and detail text the resulting AIStatus must carry; name labels a
// failing case.
struct StatusCase {
    const char *name;
    std::string output;
    std::string errorOutput;
    int exitStatus;
    bool signedIn;
    std::string detail;
};

// A tool that prints canned outputs and exits with a canned status.
void writeStatusTool(FakeAIWorld &world, const std::string &name, const StatusCase &c) {
    // The outputs go into files, so any text, JSON and quotes included, reaches the tool
    // unchanged; the script only cats the first file to standard output and the second to standard
    // error, then exits with the case's status.
    auto out = world.cannedFile("out", c.output);
    auto err = world.cannedFile("err", c.errorOutput);
    world.writeTool(name, "cat '" + out.string() + "'\ncat '" + err.string() + "' >&2\nexit " +
                              std::to_string(c.exitStatus));
}

TEST(AIToolStatus, Claude) {
    const std::string apiKey = "Signed in with an API key — that bills per use. Sign in with your "
                               "Claude subscription instead.";
    // For claude only JSON on standard output counts. loggedIn must be the Boolean true, and an
    // authMethod that is missing or not text shows as "none". An ApiKeyHelper method is not signed
    // in and gets the billing warning. The exit status plays no part: exit 3 still signs in.
    const StatusCase cases[] = {
        {"subscription", R"({"loggedIn":true,"authMethod":"Claude.ai"})", "", 0, true,
         "Signed in (Claude.ai)."},
        {"no method", R"({"loggedIn":true})", "", 0, true, "Signed in (none)."},
        {"a method that is not text", R"({"loggedIn":true,"authMethod":7})", "", 0, true,
         "Signed in (none)."},
        {"api key", R"({"loggedIn":true,"authMethod":"ApiKeyHelper"})", "", 0, false, apiKey},
        {"logged out whatever the method", R"({"loggedIn":false,"authMethod":"claude.ai"})", "", 0,
         false, "Not signed in."},
        {"loggedIn not a Boolean", R"({"loggedIn":"yes"})", "", 0, false, "Not signed in."},
        {"not JSON", "error: unknown command", "", 0, false, "Not signed in."},
        {"JSON on standard error only", "", R"({"loggedIn":true})", 1, false, "Not signed in."},
        {"exit status is ignored", R"({"loggedIn":true,"authMethod":"oauth"})", "", 3, true,
         "Signed in (oauth)."},
    };
    for (const auto &c : cases) {
        // A fresh world for each case, so each tool script and its recorded arguments start clean.
        FakeAIWorld world;
        writeStatusTool(world, "claude", c);
        auto status = AITools::status(AIProvider::claude);
        EXPECT_EQ(status, (AIStatus{AIProvider::claude, (world.bin() / "claude").string(),
                                    c.signedIn, c.detail}))
            << c.name;
        // Whatever the tool printed, the status query is always the same three arguments.
        EXPECT_EQ(world.arguments("claude"), (std::vector<std::string>{"auth", "status", "--json"}))
            << c.name;
    }
}

TEST(AIToolStatus, ChatGPT) {
    const std::string apiKey =
        "Signed in with an API key — that bills per use. Sign in with ChatGPT instead.";
    // For codex the text may come on either stream, in upper case and with spaces around it. A
    // nonzero exit denies sign-in, but text mentioning an API key gives the billing warning even
    // on failure. An empty success is not signed in.
    const StatusCase cases[] = {
        {"signed in", "Logged in using ChatGPT\n", "", 0, true, "Signed in with ChatGPT."},
        {"said on standard error", "", "  Logged in using CHATGPT  \n", 0, true,
         "Signed in with ChatGPT."},
        {"failing status", "Logged in using ChatGPT", "", 1, false, "Not signed in."},
        {"api key with success", "Logged in using an API key - sk-***", "", 0, false, apiKey},
        {"api key with failure", "", "API key expired", 1, false, apiKey},
        {"not logged in", "Not logged in", "", 1, false, "Not signed in."},
        {"silent success", "", "", 0, false, "Not signed in."},
    };
    for (const auto &c : cases) {
        FakeAIWorld world;
        writeStatusTool(world, "codex", c);
        auto status = AITools::status(AIProvider::chatgpt);
        EXPECT_EQ(status, (AIStatus{AIProvider::chatgpt, (world.bin() / "codex").string(),
                                    c.signedIn, c.detail}))
            << c.name;
        EXPECT_EQ(world.arguments("codex"), (std::vector<std::string>{"login", "status"}))
            << c.name;
    }
}

TEST(AIToolStatus, ToolMissingOrNotStarting) {
    // With no fake tool written, the lookup could find a real installed tool, so the not-installed
    // results can only be checked on a machine without one.
    if (testing::realAIToolInstalled())
        GTEST_SKIP() << "a real AI tool is installed";
    FakeAIWorld world;
    EXPECT_EQ(AITools::status(AIProvider::claude),
              (AIStatus{AIProvider::claude, std::nullopt, false, "Claude Code is not installed."}));
    EXPECT_EQ(AITools::status(AIProvider::chatgpt),
              (AIStatus{AIProvider::chatgpt, std::nullopt, false,
                        "The ChatGPT app (with its codex tool) is not installed."}));

    // An executable file whose first line names an interpreter that does not exist: the path is
    // found and reported, but starting it fails, giving "Could not start <path>.".
    auto broken = world.bin() / "codex";
    testing::writeFile(broken, "#!/nonexistent/interpreter\n");
    fs::permissions(broken, fs::perms::owner_all);
    EXPECT_EQ(AITools::status(AIProvider::chatgpt),
              (AIStatus{AIProvider::chatgpt, broken.string(), false,
                        "Could not start " + broken.string() + "."}));
}

TEST(AIToolStatus, SignInLineRunsTheOnePathItNames) {
    FakeAIWorld world;
    // Folder names with a space, a single quote, and command substitution, backquote and
    // double-quote syntax; if any of it leaked through the quoting, the path would split, or the
    // touch command would run.
    for (const char *name : {"plain", "with blank", "it's here", "'$(touch x)';`x` \"q\""}) {
        auto folder = world.root() / name;
        // The fake tool prints its own path ($0) and then each argument, each followed by '|', so
        // the output shows which file ran and how the line was split into arguments.
        auto tool = world.writeTool("claude", "printf '%s|' \"$0\" \"$@\"", folder);
        for (auto provider : allAIProviders) {
            std::string line = AITools::signInCommand(provider, tool.string());
            // PATH is cut down to system folders, so the line can reach the tool only through the
            // quoted path it names.
            ProcessRequest request{
                "/bin/sh", {"-c", line}, std::nullopt, {{"PATH", "/usr/bin:/bin"}}};
            auto result = Process::run(request);
            // claude signs in with "auth login", codex with "login".
            std::string subcommand = provider == AIProvider::claude ? "auth|login|" : "login|";
            EXPECT_EQ(result.output, tool.string() + "|" + subcommand) << line;
        }
    }
    // Single quotes wrap the whole path; a quote inside it becomes '\'' (close, escaped quote,
    // reopen), as the codex example shows.
    EXPECT_EQ(AITools::signInCommand(AIProvider::claude, "/a b/claude"),
              "'/a b/claude' auth login");
    EXPECT_EQ(AITools::signInCommand(AIProvider::chatgpt, "/it's/codex"),
              "'/it'\\''s/codex' login");
}

} // namespace
} // namespace plumet
