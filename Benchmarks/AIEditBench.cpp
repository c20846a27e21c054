// Speed of the AI edit's own work on a 32-page book in two editions (English
// and French) over the sample book's real pictures, each page with its own
// picture file, with the pictures' analyses warm:
// - building the first prompt of an edit of the French edition (the rules, a
//   fresh layout engine and check, the listing with capacities, a focused
//   page and an earlier conversation of seven turns);
// - the whole `twik ai` round trip, process included, with a fake `claude`
//   that answers at once with one text command, so every run also applies,
//   checks, saves and commits a version.
// - an answer made again on the book as the author changed it while the AI
//   worked (the GUI thread waits for it when the answer comes): an edit of one
//   page, and a new German edition of every page with its size fitted.
// The tool is the one built beside this program (Sources/twik/twik).

#include "AI/AIEditor.hpp"
#include "Check/Checker.hpp"
#include "Commands/CommandParser.hpp"
#include "Commands/CommandRunner.hpp"
#include "Layout/Fonts.hpp"
#include "Platform/Process.hpp"
#include "Storage/BookIO.hpp"

#include "../Tests/PlumetKit/Layout/SampleBook.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace plumet;
namespace fs = std::filesystem;

testing::SampleBook &sample() {
    static testing::SampleBook book({"en", "fr"});
    return book;
}

// 32 pages cycling through the story pages, each with its own picture copy.
const Book &book32() {
    static const Book book = [] {
        Book book = sample().book();
        std::vector<Page> story = book.orderedPages();
        book.title["en"] = "A Tiny Seed";
        book.order.clear();
        book.pages.clear();
        for (int i = 0; i < 32; ++i) {
            Page page = story[static_cast<std::size_t>(i) % story.size()];
            page.id = "q" + std::to_string(i + 1);
            std::string picture = "images/" + page.id + ".jpg";
            fs::copy_file(sample().root() / *page.image, sample().root() / picture,
                          fs::copy_options::overwrite_existing);
            page.image = picture;
            book.order.push_back(page.id);
            book.pages[page.id] = page;
        }
        Fonts::registerBundled();
        LayoutEngine warm(book, sample().root());
        Checker::check(book, warm);
        return book;
    }();
    return book;
}

void BM_EditPrompt32Pages2Editions(benchmark::State &state) {
    const Book &book = book32();
    AIEditor editor(AIProvider::claude, sample().root());
    AIEditor::Conversation chat;
    for (int i = 0; i < 7; ++i)
        chat.push_back({i % 2 ? "ai" : "author", "Earlier turn " + std::to_string(i) + "."});
    std::size_t length = 0;
    for (auto _ : state) {
        std::string prompt =
            editor.prompt(book, "Make page 3 shorter and warmer.", "fr", {"q3"}, chat);
        length = prompt.size();
        benchmark::DoNotOptimize(prompt);
    }
    state.counters["bytes"] = static_cast<double>(length);
}
BENCHMARK(BM_EditPrompt32Pages2Editions)->Unit(benchmark::kMillisecond);

// What a task whose reply was `script` gives, in the edition `lang`.
AIEditor::Outcome outcomeOf(const Book &book, const std::string &script, const std::string &lang) {
    AIEditor::Outcome outcome;
    outcome.commands = CommandParser::parse(script);
    CommandRunner runner(book, sample().root(), lang, CommandOrigin::ai);
    for (const ParsedCommand &command : outcome.commands)
        runner.apply(command);
    outcome.book = runner.book;
    return outcome;
}

// The book as the author left it: text typed on page 5 meanwhile.
Book typedMeanwhile(const Book &book) {
    Book current = book;
    current.pages.at("q5").blocks.at(0).text["en"] = "Typed while the AI worked.";
    return current;
}

void BM_AnswerMadeAgain32Pages(benchmark::State &state) {
    const Book &book = book32();
    AIEditor::Outcome outcome = outcomeOf(book, "text q3 <<<\nA shorter page.\n>>>", "en");
    Book current = typedMeanwhile(book);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            AIEditor::applyOutcome(current, book, outcome, "en", sample().root()));
}
BENCHMARK(BM_AnswerMadeAgain32Pages)->Unit(benchmark::kMillisecond);

void BM_EditionMadeAgain32Pages(benchmark::State &state) {
    const Book &book = book32();
    std::string script = "language add de\n";
    for (const std::string &id : book.order)
        script += "text " + id + " de <<<\nEin kleiner Samen wartet in der Erde.\n>>>\n";
    script += "fit-sizes de\n";
    AIEditor::Outcome outcome = outcomeOf(book, script, "de");
    Book current = typedMeanwhile(book);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            AIEditor::applyOutcome(current, book, outcome, "de", sample().root()));
}
BENCHMARK(BM_EditionMadeAgain32Pages)->Unit(benchmark::kMillisecond);

// The 32-page book saved as a book folder, a home and a temporary folder, and
// a fake `claude` on PATH; removed at the end.
class AIWorld {
  public:
    AIWorld() {
        std::string pattern = (fs::temp_directory_path() / "ai-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        folder = pattern;
        for (const char *sub : {"home", "tmp", "bin"})
            fs::create_directories(folder / sub);
        book = folder / "book";
        fs::create_directories(book / "images");
        for (const auto &[id, page] : book32().pages)
            fs::copy_file(sample().root() / *page.image, book / *page.image);
        BookIO::save(book32(), book);
        // Answers at once, with a new text each time so every run commits.
        std::ofstream claude(folder / "bin" / "claude");
        claude << "#!/bin/sh\ncat > /dev/null\n"
                  "printf '{\"is_error\":false,\"result\":\"Done.\\\\n```plumet\\\\ntext 3 "
                  "<<<\\\\nA tiny seed, take %s.\\\\n>>>\\\\n```\"}' \"$(date +%s%N)\"\n";
        claude.close();
        fs::permissions(folder / "bin" / "claude", fs::perms::owner_all);
        ready = twik({"check", book.string()}).exitStatus.has_value();
    }
    ~AIWorld() { fs::remove_all(folder); }

    ProcessResult twik(const std::vector<std::string> &args) const {
        ProcessRequest request;
        request.program = (fs::read_symlink("/proc/self/exe").parent_path().parent_path() /
                           "Sources" / "twik" / "twik")
                              .string();
        request.arguments = args;
        request.environment = {{"HOME", (folder / "home").string()},
                               {"TMPDIR", (folder / "tmp").string()},
                               {"PATH", (folder / "bin").string() + ":/usr/bin:/bin"}};
        return Process::run(request);
    }

    fs::path folder;
    fs::path book;
    bool ready = false;
};

void BM_TwikAIRoundTrip32Pages(benchmark::State &state) {
    static AIWorld world;
    if (!world.ready) {
        state.SkipWithError("the book could not be made (is twik built?)");
        return;
    }
    for (auto _ : state) {
        ProcessResult result =
            world.twik({"ai", world.book.string(), "Make page 3 shorter.", "--page", "3"});
        if (!result.succeeded() || result.output.find("Version ") == std::string::npos) {
            state.SkipWithError(("twik ai failed: " + result.errorOutput).c_str());
            return;
        }
    }
}
BENCHMARK(BM_TwikAIRoundTrip32Pages)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
BENCHMARK_MAIN();
