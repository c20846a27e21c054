#include "AI/AIEditor.hpp"

#include "AI/AIReply.hpp"
#include "AI/AITools.hpp"
#include "Base/Unicode.hpp"
#include "Check/Checker.hpp"
#include "Commands/CommandParser.hpp"
#include "Commands/CommandRunner.hpp"
#include "Layout/LayoutEngine.hpp"
#include "Model/CommandError.hpp"

namespace plumet {

AIEditor::AIEditor(AIProvider provider, std::filesystem::path root)
    : provider_(provider), root_(std::move(root)) {}

// The command as it ran on `before`, the book its reply started from, making
// `after`: each argument that named a page of `before` names it by its id,
// and each that named a picture file names the picture's place in the book.
// A page made by the reply's own commands keeps the reference as written:
// in a later book it may be made under another id.
static ParsedCommand asItRan(const ParsedCommand &command, const Book &before, const Book &after,
                             const std::vector<std::pair<std::string_view, std::string>> &met) {
    ParsedCommand ran = command;
    for (std::size_t i = 0; i < command.args.size(); ++i) {
        const std::string &argument = command.args[i];
        for (const auto &[written, meant] : met) {
            // The runner tells the argument itself, not a copy of its text.
            if (written.data() != argument.data() || written.size() != argument.size())
                continue;
            bool madeByTheReply = !before.pages.get(meant) && after.pages.get(meant);
            if (!madeByTheReply)
                ran.args[i] = meant;
            break;
        }
    }
    return ran;
}

CommandRunner AIEditor::applyReply(const Book &book, std::string_view commands,
                                   std::string_view lang, Outcome &outcome,
                                   std::vector<std::string> *failed) const {
    CommandRunner runner(book, root_, std::string(lang), CommandOrigin::ai);
    std::vector<ParsedCommand> parsed;
    try {
        parsed = CommandParser::parse(commands);
    } catch (const CommandError &) {
        // A block the command language cannot read counts as no commands.
    }
    std::vector<std::pair<std::string_view, std::string>> met;
    runner.resolved = [&met](std::string_view written, const std::string &meant) {
        met.emplace_back(written, meant);
    };
    for (const ParsedCommand &command : parsed) {
        met.clear();
        try {
            runner.apply(command);
            outcome.applied.push_back(command.source);
            outcome.commands.push_back(asItRan(command, book, runner.book, met));
        } catch (const std::exception &error) {
            if (failed)
                failed->push_back(command.source + ": " + error.what());
        }
    }
    runner.resolved = nullptr;
    return runner;
}

static std::vector<std::string> oneEdition(std::string_view lang) { return {std::string(lang)}; }

std::string AIEditor::prompt(const Book &book, const std::string &request, std::string_view lang,
                             const AIPrompts::PageSet &focus, const Conversation &chat) const {
    LayoutEngine engine(book, root_);
    return AIPrompts::editPrompt(book, engine, request, lang, focus, chat,
                                 AIPrompts::EditPromptForm::sent);
}

// The problems a round leaves that go back to the AI: errors on the touched
// pages or on the whole book in the edited edition (a block still waiting
// for its text is no layout problem), then every two-page picture that opens
// on the wrong side, wherever it is.
static std::vector<Issue> remainingProblems(const CheckReport &report, std::string_view lang,
                                            const AIPrompts::PageSet &touched) {
    std::vector<Issue> problems;
    for (const Issue &issue : report.issues) {
        if (issue.level != Issue::Level::error || issue.code == "missing-text")
            continue;
        if (issue.page && !touched.contains(*issue.page))
            continue;
        if (issue.lang && *issue.lang != lang)
            continue;
        problems.push_back(issue);
    }
    for (const Issue &issue : report.issues) {
        if (issue.code == "spread-side")
            problems.push_back(issue);
    }
    return problems;
}

static std::string feedback(const Book &book, LayoutEngine &engine, std::string_view lang,
                            const CheckReport &report, const AIPrompts::PageSet &touched,
                            const std::vector<std::string> &failed,
                            const std::vector<Issue> &problems) {
    std::string text = "Your commands were applied.\n";
    if (!failed.empty()) {
        text += "These commands failed:\n";
        for (std::size_t i = 0; i < failed.size(); ++i)
            text += (i ? "\n- " : "- ") + failed[i];
        text += "\n";
    }
    if (!problems.empty()) {
        text += "The layout check still finds problems:\n";
        for (const Issue &issue : problems) {
            text += "- ";
            if (issue.page) {
                if (std::optional<std::size_t> number = book.number(*issue.page))
                    text += "page " + std::to_string(*number) + ": ";
            }
            text += issue.message + "\n";
        }
    }
    text += "\nThe book now:\n";
    text += AIPrompts::listing(book, engine, lang, &report, touched, true);
    text += "\nFix these with commands (same format), or reply without a block if they cannot be "
            "fixed.";
    return text;
}

AIEditor::Outcome AIEditor::edit(const Book &book, const std::string &request,
                                 std::string_view lang, const AIPrompts::PageSet &focus,
                                 const Conversation &chat) {
    Outcome outcome{.book = book};
    std::string next = prompt(book, request, lang, focus, chat);
    for (int round = 1;; ++round) {
        progress(round == 1 ? "Asking " + std::string(title(provider_)) + "…"
                            : "Fixing the layout (round " + std::to_string(round) + ")…");
        std::string answer = AITools::ask(provider_, next, {}, AITools::textTimeout);
        AIReply reply = AIReply::parse(answer);
        if (!reply.text.empty())
            outcome.said.push_back(reply.text);
        if (Unicode::isBlank(reply.commands))
            return outcome;

        std::vector<std::string> failed;
        CommandRunner runner = applyReply(outcome.book, reply.commands, lang, outcome, &failed);
        outcome.book = std::move(runner.book);
        outcome.log.insert(outcome.log.end(), runner.log.begin(), runner.log.end());
        outcome.touched.insert(runner.touched.begin(), runner.touched.end());

        LayoutEngine engine(outcome.book, root_);
        CheckReport report =
            Checker::check(outcome.book, engine, oneEdition(lang), Checker::FolderFiles::left);
        std::vector<Issue> problems = remainingProblems(report, lang, outcome.touched);
        if (failed.empty() && problems.empty())
            return outcome;
        if (round >= maxRounds) {
            outcome.remaining = std::move(problems);
            return outcome;
        }
        next = std::string(AIPrompts::rules) + "\n\n" +
               feedback(outcome.book, engine, lang, report, outcome.touched, failed, problems);
    }
}

} // namespace plumet
