/*
 * Checks how `AITools` runs the providers' command-line programs. `ask` finds the tool and makes a
 * private work folder under tmp. It passes the provider's arguments, writes the prompt to standard
 * input, and removes the folder afterwards. It then judges the outputs, returning an answer or
 * throwing `AIError` with a message for the author. `run` is the layer below: it takes a program,
 * arguments, optional input, an optional working folder and a time-out, and returns the exit
 * status, output and error output. `endRunningTools` stops whatever is still running.
 * `FakeAIWorld` scripts record their arguments, input, environment and folder, which these tests
 * read back.
 */
#include "AI/AIError.hpp"
#include "AI/AITools.hpp"

#include "Support/FakeAITools.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <system_error>
#include <thread>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::FakeAIWorld;

using Clock = std::chrono::steady_clock;

// The message of the AIError that `ask` throws, or "<answer> " and the answer.
std::string outcome(AIProvider provider, const std::string &prompt = "Hello",
                    const std::vector<fs::path> &images = {}, AITools::Seconds timeout = 20s) {
    // Only `AIError` is caught; other exceptions such as `std::system_error` leave `outcome`, and
    // tests check them through `ask` directly.
    try {
        return "<answer> " + AITools::ask(provider, prompt, images, timeout);
    } catch (const AIError &error) {
        return error.message();
    }
}

// Any entry starting with "plumet-ai-" still in tmp means `ask` left its work folder behind.
bool noWorkFolderLeft(const FakeAIWorld &world) {
    for (const auto &entry : fs::directory_iterator(world.tmp())) {
        if (entry.path().filename().string().starts_with("plumet-ai-"))
            return false;
    }
    return true;
}

TEST(AIToolRunner, ClaudeGetsItsCommandLinePromptAndWorkFolder) {
    FakeAIWorld world;
    auto canned = world.cannedFile("answer", R"({"is_error":false,"result":"All done."})");
    // The script saves its input and the working folder's permission bits to the records, then
    // prints the canned JSON.
    world.writeTool("claude", "cat > \"$R.stdin\"\nstat -c %a . > \"$R.mode\"\ncat '" +
                                  canned.string() + "'");

    EXPECT_EQ(outcome(AIProvider::claude, "Make page 2 shorter.\nThanks"), "<answer> All done.");
    // These are the exact arguments `ask` gives the claude tool; the empty string is the value
    // given to --tools.
    EXPECT_EQ(world.arguments("claude"),
              (std::vector<std::string>{"-p", "--output-format", "json", "--safe-mode", "--tools",
                                        "", "--strict-mcp-config", "--no-session-persistence"}));
    EXPECT_EQ(world.input("claude"), "Make page 2 shorter.\nThanks");
    fs::path folder = world.workingFolder("claude");
    EXPECT_EQ(folder.parent_path(), world.tmp());
    EXPECT_TRUE(folder.filename().string().starts_with("plumet-ai-"));
    // The folder name is the "plumet-ai-" prefix followed by exactly 36 characters.
    EXPECT_EQ(folder.filename().string().size(), std::string("plumet-ai-").size() + 36);
    // Mode 700 lets only the owner into the work folder.
    EXPECT_EQ(testing::readFile(world.records() / "claude.mode"), "700\n");
    EXPECT_TRUE(noWorkFolderLeft(world));
}

TEST(AIToolRunner, ToolSeesACleanEnvironment) {
    FakeAIWorld world;
    // These variables are removed from the tool's environment, while others such as
    // PLUMET_TEST_KEPT pass through unchanged.
    const char *removed[] = {"ANTHROPIC_API_KEY", "ANTHROPIC_AUTH_TOKEN", "OPENAI_API_KEY",
                             "CODEX_API_KEY",     "ANTHROPIC_BASE_URL",   "OPENAI_BASE_URL"};
    for (const char *name : removed)
        world.environment().set(name, "secret");
    world.environment().set("PLUMET_TEST_KEPT", "kept as is");
    world.claudeAnswering("ok");

    EXPECT_EQ(outcome(AIProvider::claude), "<answer> ok");
    auto seen = world.recordedEnvironment("claude");
    for (const char *name : removed)
        EXPECT_FALSE(seen.contains(name)) << name;
    EXPECT_EQ(seen["PLUMET_TEST_KEPT"], "kept as is");
    // PATH is replaced by a fixed list starting with home/.local/bin, whatever the caller's PATH
    // held.
    EXPECT_EQ(seen["PATH"], world.home().string() + "/.local/bin:/opt/homebrew/bin:/usr/local/bin:"
                                                    "/usr/bin:/bin:/usr/sbin:/sbin");
    EXPECT_EQ(AITools::cleanEnvironment()["PATH"], seen["PATH"]);
}

TEST(AIToolRunner, ClaudeAnswersAndFailures) {
    // Each piece is 10 characters but 11 bytes, because "é" takes two bytes in UTF-8. The first
    // 300 characters are therefore 30 pieces, which is 330 bytes, hence substr(0, 30 * 11).
    std::string longError;
    for (int i = 0; i < 40; ++i)
        longError += "é-problem ";
    struct Case {
        const char *name;
        std::string output;
        std::string errorOutput;
        std::string expected;
    };
    // A JSON reply with is_error false gives the result as text, and a non-text result gives an
    // empty answer. A "/login" hint in either output means not signed in; any other reported error
    // is prefixed. Output that is not such an object gives both outputs, trimmed and joined;
    // blanks alone count as nothing written.
    const Case cases[] = {
        {"an empty result is an answer", R"({"is_error":false,"result":""})", "", "<answer> "},
        {"missing is_error counts as false", R"({"result":"\n Yes \n"})", "", "<answer> \n Yes \n"},
        {"a result that is not text is empty", R"({"is_error":false,"result":42})", "",
         "<answer> "},
        {"not logged in", R"({"is_error":true,"result":"Not logged in · Please run /login"})", "",
         "Claude is not signed in. Settings ▸ AI ▸ Sign in."},
        {"a /login hint in the outputs", R"({"is_error":true,"result":""})",
         "Please run /login first", "Claude is not signed in. Settings ▸ AI ▸ Sign in."},
        {"a reported error", R"({"is_error":true,"result":"Credit balance is too low"})", "",
         "Claude: Credit balance is too low"},
        {"garbage", "  Segmentation fault\n", "core dumped\n",
         "Claude: Segmentation fault\ncore dumped"},
        {"a JSON array is no answer", "[1,2]", "", "Claude: [1,2]"},
        {"no output at all", "", "", "Claude gave no answer and wrote nothing."},
        {"nothing but blanks", "", "\n \n", "Claude gave no answer and wrote nothing."},
        {"nothing on standard output, why on the error stream", "",
         "API Error: Connection refused\n", "Claude: API Error: Connection refused"},
        {"the first 300 characters, not bytes",
         nlohmann::json({{"is_error", true}, {"result", longError}}).dump(), "",
         "Claude: " + longError.substr(0, 30 * 11)},
    };
    for (const auto &c : cases) {
        FakeAIWorld world;
        auto out = world.cannedFile("out", c.output);
        auto err = world.cannedFile("err", c.errorOutput);
        // Every case exits 1, so only the outputs decide the outcome, never the status.
        world.writeTool("claude", "cat > /dev/null\ncat '" + out.string() + "'\ncat '" +
                                      err.string() + "' >&2\nexit 1");
        EXPECT_EQ(outcome(AIProvider::claude), c.expected) << c.name;
        EXPECT_TRUE(noWorkFolderLeft(world)) << c.name;
    }
}

// However Claude ends having written nothing, at the end of a request or
// stopped at its time-out, the author is told that, not "Claude:" alone.
TEST(AIToolRunner, ClaudeThatEndsHavingWrittenNothingSaysSo) {
    struct Case {
        const char *name;
        const char *body;
        AITools::Seconds timeout;
    };
    // A normal exit, a failing exit, a kill by signal and a stop at the time-out all give the same
    // message when nothing was written.
    const Case cases[] = {
        {"status 0", "cat > /dev/null\nexit 0", 20s},
        {"status 1", "cat > /dev/null\nexit 1", 20s},
        {"killed", "cat > /dev/null\nkill -KILL $$", 20s},
        {"stopped at the time-out", "cat > /dev/null\nexec sleep 60", 0.5s},
    };
    for (const Case &c : cases) {
        FakeAIWorld world;
        world.writeTool("claude", c.body);
        EXPECT_EQ(outcome(AIProvider::claude, "Hello", {}, c.timeout),
                  "Claude gave no answer and wrote nothing.")
            << c.name;
        EXPECT_TRUE(noWorkFolderLeft(world)) << c.name;
    }
}

TEST(AIToolRunner, CodexGetsItsCommandLineWithPictures) {
    FakeAIWorld world;
    world.codexAnswering("\nHere you are.\n");
    // The path with a blank must reach the tool as one argument.
    std::vector<fs::path> pictures{"/books/a b.png", "/books/c.jpg"};

    EXPECT_EQ(outcome(AIProvider::chatgpt, "Draw a fox.", pictures), "<answer> \nHere you are.\n");
    fs::path folder = world.workingFolder("codex");
    // The codex tool gets the work folder with -C and an -o file inside it, then one -i per
    // picture, and finally "-" so it reads the prompt from input.
    EXPECT_EQ(world.arguments("codex"),
              (std::vector<std::string>{"exec", "--skip-git-repo-check", "--sandbox", "read-only",
                                        "--color", "never", "-C", folder.string(), "-o",
                                        (folder / "last.txt").string(), "-i", "/books/a b.png",
                                        "-i", "/books/c.jpg", "-"}));
    EXPECT_EQ(folder.parent_path(), world.tmp());
    EXPECT_EQ(world.input("codex"), "Draw a fox.");
    EXPECT_TRUE(noWorkFolderLeft(world));
}

TEST(AIToolRunner, ClaudeIsNotGivenPictures) {
    FakeAIWorld world;
    world.claudeAnswering("ok");
    EXPECT_EQ(outcome(AIProvider::claude, "Look.", {"/books/a.png"}), "<answer> ok");
    // The same eight arguments as without a picture: pictures are not passed to the claude tool.
    EXPECT_EQ(world.arguments("claude").size(), 8u);
}

TEST(AIToolRunner, CodexAnswersAndFailures) {
    // 200 pieces of 10 characters make 2000; only the last 300 characters end up in the message.
    std::string log;
    for (int i = 0; i < 200; ++i)
        log += "log line " + std::to_string(i % 10);
    struct Case {
        const char *name;
        std::string lastMessage;
        std::string printed;
        int status;
        std::string expected;
    };
    // For codex, a written answer wins over a failing status, and "login" anywhere in the output,
    // in any case, means not signed in. Otherwise the message keeps the end of the log, unlike the
    // claude tool's first 300 characters.
    const Case cases[] = {
        {"a failing exit status does not matter when there is an answer", "Done.", "", 1,
         "<answer> Done."},
        {"not logged in", "", "Error: Not logged in. Run codex login.", 1,
         "ChatGPT is not signed in. Settings ▸ AI ▸ Sign in."},
        {"login mentioned in any case", "", "Please LOGIN", 0,
         "ChatGPT is not signed in. Settings ▸ AI ▸ Sign in."},
        {"the last 300 characters of the log", "", log, 0,
         "ChatGPT gave no answer: " + log.substr(log.size() - 300)},
        {"nothing at all", "", "", 0, "ChatGPT gave no answer and wrote nothing."},
        {"nothing but blanks", "", "\n  \n", 1, "ChatGPT gave no answer and wrote nothing."},
    };
    for (const auto &c : cases) {
        FakeAIWorld world;
        auto printed = world.cannedFile("printed", c.printed);
        std::string more = "cat '" + printed.string() + "' >&2";
        if (c.lastMessage.empty())
            world.writeTool("codex",
                            "cat > /dev/null\n" + more + "\nexit " + std::to_string(c.status));
        else
            world.codexAnswering(c.lastMessage, more, c.status);
        EXPECT_EQ(outcome(AIProvider::chatgpt), c.expected) << c.name;
        EXPECT_TRUE(noWorkFolderLeft(world)) << c.name;
    }
}

TEST(AIToolRunner, MissingToolStartsNothing) {
    FakeAIWorld world;
    if (testing::realAIToolInstalled())
        GTEST_SKIP() << "a real AI tool is installed";
    // When no tool is found, the message names the provider and no work folder is even created:
    // tmp stays empty.
    EXPECT_EQ(outcome(AIProvider::claude), "Claude is not installed on this computer.");
    EXPECT_EQ(outcome(AIProvider::chatgpt), "ChatGPT is not installed on this computer.");
    EXPECT_TRUE(fs::is_empty(world.tmp()));
}

TEST(AIToolRunner, ToolThatCannotStartThrowsTheSystemError) {
    FakeAIWorld world;
    auto claude = world.bin() / "claude";
    // The file exists and is executable, but its interpreter does not, so starting it fails with a
    // system error rather than an `AIError`, and the work folder is still removed.
    testing::writeFile(claude, "#!/nonexistent/interpreter\n");
    fs::permissions(claude, fs::perms::owner_all);
    EXPECT_THROW(AITools::ask(AIProvider::claude, "Hi", {}, 5s), std::system_error);
    EXPECT_TRUE(noWorkFolderLeft(world));
}

TEST(AIToolRunner, TimeOutStopsAHangingToolAndItsPartialOutputIsJudged) {
    FakeAIWorld world;
    // The half-written JSON left at the time-out is judged like any unreadable output.
    world.writeTool("claude", "printf '{\"is_error\":false,'\nexec sleep 60");
    auto started = Clock::now();
    EXPECT_EQ(outcome(AIProvider::claude, "Hi", {}, 0.5s), "Claude: {\"is_error\":false,");
    EXPECT_LT(Clock::now() - started, 5s);
    EXPECT_TRUE(noWorkFolderLeft(world));
}

TEST(AIToolRunner, ToolThatExitsEarlyWithoutReadingItsPrompt) {
    FakeAIWorld world;
    world.writeTool("codex", "echo 'codex: bad flag' >&2\nexit 2");
    // The 4 MiB prompt is larger than a pipe holds, and the tool exits without reading any of it.
    // Writing the rest must neither hang nor fail, and the error output still becomes the message.
    std::string bigPrompt(4 << 20, 'x');
    EXPECT_EQ(outcome(AIProvider::chatgpt, bigPrompt), "ChatGPT gave no answer: codex: bad flag");
    EXPECT_TRUE(noWorkFolderLeft(world));
}

// The ways a child could keep the caller waiting; each must end by the
// time-out plus the stop sequence.
TEST(AIToolRunner, TimeOutHoldsWhateverTheToolDoes) {
    FakeAIWorld world;
    struct Case {
        const char *name;
        std::string script;
        AITools::Seconds timeout;
        int status;
        std::string output;
    };
    // Status 15 means SIGTERM ended the tool and 9 means it had to be killed. Output written
    // before the stop is still returned.
    const Case cases[] = {
        {"ignores SIGTERM", "trap '' TERM\necho partial\nwhile :; do sleep 1; done", 0.5s, 9,
         "partial\n"},
        {"never reads a prompt bigger than the pipe", "sleep 60", 0.5s, 15, ""},
        {"closes its outputs and runs on", "exec >&- 2>&-\nsleep 60", 0.5s, 15, ""},
        {"a background child ignoring SIGTERM holds the pipes",
         "(trap '' TERM; while :; do sleep 1; done) &\necho started\nwait", 0.5s, 15, "started\n"},
    };
    for (const auto &c : cases) {
        auto tool = world.writeTool("tool", c.script);
        auto started = Clock::now();
        // The 8 MiB input also tests the cases where the tool never reads.
        auto result =
            AITools::run(tool.string(), {}, std::string(8 << 20, 'p'), std::nullopt, c.timeout);
        auto took = Clock::now() - started;
        EXPECT_EQ(result.status, c.status) << c.name;
        EXPECT_EQ(result.output, c.output) << c.name;
        // Four seconds leaves room for the 0.5 s time-out plus the stop sequence.
        EXPECT_LT(took, 4s) << c.name;
    }
}

TEST(AIToolRunner, LeftoversHoldingThePipesDoNotKeepTheCallerWaiting) {
    FakeAIWorld world;
    // The background sleep keeps the pipes open after the tool exits with status 3; `run` must
    // still return soon with that status and the output.
    auto tool = world.writeTool("tool", "sleep 60 &\necho answer\nexit 3");
    auto started = Clock::now();
    auto result = AITools::run(tool.string(), {}, std::nullopt, std::nullopt, 30s);
    EXPECT_LT(Clock::now() - started, 5s);
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.output, "answer\n");
}

// An application that quits ends the tools still running, and what they
// started, long before their time-out; a tool that ignores the request to
// stop is killed. Nothing else is touched: a process of our own group lives on.
TEST(AIToolRunner, EndingRunningToolsStopsThemAndWhatTheyStarted) {
    FakeAIWorld world;
    struct Case {
        const char *name;
        std::string script;
        int status;
    };
    // Both scripts write their background child's process id to the records. The second script and
    // its child ignore SIGTERM, so the expected status is 9 rather than 15.
    const Case cases[] = {
        {"stops when asked", "sleep 600 &\necho $! > \"$R.child\"\nwait", 15},
        {"ignores the request",
         "trap '' TERM\n(trap '' TERM; sleep 600) &\necho $! > \"$R.child\"\n"
         "while :; do sleep 1; done",
         9},
    };
    for (const auto &c : cases) {
        auto tool = world.writeTool("tool", c.script);
        fs::remove(world.records() / "tool.child");
        auto started = Clock::now();
        std::optional<AITools::RunResult> result;
        // A joining thread: a failed assertion below still waits for the run.
        std::jthread running(
            [&] { result = AITools::run(tool.string(), {}, std::nullopt, std::nullopt, 60s); });
        // The tool writes its child's number and then a line end; until the
        // line end is there the file may be empty or half written.
        std::string childLine;
        // Polls for up to 10 s, every 10 ms, until the number ends with its line end.
        while (Clock::now() - started < 10s) {
            childLine = testing::readFile(world.records() / "tool.child");
            if (!childLine.empty() && childLine.back() == '\n')
                break;
            std::this_thread::sleep_for(10ms);
        }
        if (childLine.empty() || childLine.back() != '\n') {
            // Stops the tool before failing so that the thread's run returns and the join does not
            // wait out the 60 s time-out.
            AITools::endRunningTools();
            FAIL() << c.name << ": the tool never told its child";
        }
        // stoi reads the digits and stops at the line end.
        pid_t child = std::stoi(childLine);

        // Ending the tools while this run is going must also end the child the tool started.
        AITools::endRunningTools();
        running.join();
        ASSERT_TRUE(result) << c.name;
        EXPECT_EQ(result->status, c.status) << c.name;
        EXPECT_LT(Clock::now() - started, 10s) << c.name;
        bool childGone = false;
        // Waits up to 100 × 20 ms = 2 s; kill with signal 0 sends nothing and fails with ESRCH
        // once no such process exists.
        for (int i = 0; i < 100 && !childGone; ++i) {
            childGone = ::kill(child, 0) != 0 && errno == ESRCH;
            std::this_thread::sleep_for(20ms);
        }
        EXPECT_TRUE(childGone) << c.name << ": the tool's own child outlived it";
    }
    AITools::endRunningTools(); // with nothing running: nothing to do
}

TEST(AIToolRunner, RunReportsStatusOutputsAndInvalidText) {
    FakeAIWorld world;
    auto tool = world.writeTool("tool", "cat\nprintf 'caf\\303\\251' >&2\nexit 4");
    // `cat` copies the input to the output, the error output is the UTF-8 bytes of "café", and the
    // working folder given is home.
    auto result = AITools::run(tool.string(), {"a"}, "ünïcode in", world.home(), 10s);
    EXPECT_EQ(result, (AITools::RunResult{4, "ünïcode in", "café"}));
    EXPECT_EQ(world.workingFolder("tool"), world.home().string());

    // Error output that is not valid text comes back empty, while the output and the status 0 are
    // kept.
    auto broken = world.writeTool("broken", "printf 'ok'\nprintf 'bad \\377\\376' >&2");
    result = AITools::run(broken.string(), {}, std::nullopt, std::nullopt, 10s);
    EXPECT_EQ(result, (AITools::RunResult{0, "ok", ""}));

    // A program that does not exist throws `std::system_error` from `run` itself.
    EXPECT_THROW(
        AITools::run((world.bin() / "missing").string(), {}, std::nullopt, std::nullopt, 10s),
        std::system_error);
}

} // namespace
} // namespace plumet
