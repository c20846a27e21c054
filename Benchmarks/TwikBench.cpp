// The command-line tool as an author meets it, whole process included: `twik
// check` of the demo book (the sample story in English, French and Xhosa,
// 25 pages) with its picture analyses already cached, and `twik run` of a
// one-line script that makes a version. The book is made once, the demo's
// way: `twik new`, the story's script from scripts/story-script, `twik fit`.
// The tool is the one built beside this program (Sources/twik/twik).
#include "Platform/Process.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path twikProgram() {
    return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "Sources" / "twik" /
           "twik";
}

// A temporary folder with a home, a temporary folder and the demo book,
// its history in git or in the built-in store; removed at the end.
class DemoBook {
  public:
    explicit DemoBook(bool builtIn) {
        std::string pattern = (fs::temp_directory_path() / "twik-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        folder = pattern;
        fs::create_directories(folder / "home");
        fs::create_directories(folder / "tmp");
        book = folder / "a-tiny-seed.twik";
        // A book that keeps snapshots has their folder from the start.
        if (builtIn)
            fs::create_directories(book / ".plumet-history");
        auto examples = fs::path(PLUMET_EXAMPLES_DIR);
        auto story = run({}, (examples.parent_path() / "scripts" / "story-script").string(),
                         {(examples / "a-tiny-seed").string()});
        ready = story.succeeded() && twik({"new", book.string(), "--title", "A Tiny Seed"}) &&
                twik({"run", book.string(), "-", "-m", "The story"}, story.output) &&
                twik({"fit", book.string()}) && twik({"check", book.string()}, {}, true);
    }
    ~DemoBook() { fs::remove_all(folder); }

    plumet::ProcessResult run(const std::vector<std::string> &args, const std::string &program,
                              std::vector<std::string> more = {},
                              std::optional<std::string> input = std::nullopt) const {
        plumet::ProcessRequest request;
        request.program = program;
        request.arguments = args;
        request.arguments.insert(request.arguments.end(), more.begin(), more.end());
        request.environment = {{"HOME", (folder / "home").string()},
                               {"TMPDIR", (folder / "tmp").string()},
                               {"PATH", "/usr/bin:/bin"}};
        request.input = std::move(input);
        return plumet::Process::run(request);
    }

    // True when the tool ended as a finished command does (a check that
    // found errors ends with 2 and counts as finished when `check` is set).
    bool twik(const std::vector<std::string> &args, std::optional<std::string> input = {},
              bool check = false) const {
        auto result = run(args, twikProgram().string(), {}, std::move(input));
        return result.exitStatus == 0 || (check && result.exitStatus == 2);
    }

    fs::path folder;
    fs::path book;
    bool ready = false;
};

const DemoBook &demoBook(bool builtIn = false) {
    static DemoBook git(false);
    static DemoBook snapshots(true);
    return builtIn ? snapshots : git;
}

void BM_TwikCheckDemoBookThreeEditions(benchmark::State &state) {
    const DemoBook &demo = demoBook();
    if (!demo.ready) {
        state.SkipWithError("the demo book could not be made (is twik built?)");
        return;
    }
    for (auto _ : state) {
        if (!demo.twik({"check", demo.book.string()}, {}, true)) {
            state.SkipWithError("twik check failed");
            return;
        }
    }
}
BENCHMARK(BM_TwikCheckDemoBookThreeEditions)->Unit(benchmark::kMillisecond)->UseRealTime();

// A one-line script run by hand on the book in git (0) or in the built-in
// store (1): before it writes, the run looks for what was changed outside
// Talewick, which costs a look at the folder when nothing was.
void BM_TwikRunOneLineScript(benchmark::State &state) {
    const DemoBook &demo = demoBook(state.range(0) == 1);
    if (!demo.ready) {
        state.SkipWithError("the demo book could not be made (is twik built?)");
        return;
    }
    int round = 0;
    for (auto _ : state) {
        // A new description each time, so every run saves and commits.
        std::string script = "picture 2 Wangari and her mother, take " + std::to_string(++round);
        if (!demo.twik({"run", demo.book.string(), "-"}, script)) {
            state.SkipWithError("twik run failed");
            return;
        }
    }
}
BENCHMARK(BM_TwikRunOneLineScript)
    ->ArgName("builtIn")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
BENCHMARK_MAIN();
