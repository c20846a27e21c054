/*
 * Holds the fixed usage text and finds one command's line. A table pairs each usage line with the
 * command words it covers. makeUsage joins the listed lines under a first line. commandUsage
 * searches that table, then the unlisted line, and falls back to the whole text.
 */
#include "Usage.hpp"

#include <array>
#include <vector>

namespace twik {

namespace {

// One line of the usage text and the command words whose usage it is.
struct UsageLine {
    // One line may cover several words, as the history line covers history, undo, redo and diff.
    std::vector<std::string_view> words;
    std::string_view text;
};

constexpr std::string_view firstLine = "twik — Talewick: picture books as projects";

// clang-format off
const std::array<UsageLine, 17> listed = {{
    {{"new"}, "twik new <book> --title <t> [--lang en] [--trim square-8.5]"},
    {{"import"}, "twik import <file.pdf> <book> [--title <t>]"},
    {{"check"}, "twik check <book> [--lang <l>]"},
    {{"run"}, "twik run <book> [--lang <l>] [-m <message>] <script|->      apply commands (see the command language)"},
    {{"export"}, "twik export <book> amazon-interior|amazon-cover|home|images [--lang <l>] [--out <path>]"},
    {{"render"}, "twik render <book> <page> [--lang <l>] [--out <png>] [--dpi 100]"},
    {{"sheet"}, "twik sheet <book> [--lang <l>] [--out <png>]                 all pages on one image"},
    {{"ai"}, "twik ai <book> \"<request>\" [--provider claude|chatgpt] [--lang <l>] [--page <n>]"},
    {{"translate"}, "twik translate <book> <lang>… [--provider claude|chatgpt]   new editions, fitted"},
    {{"prompt"}, "twik prompt <book> <page> [--lang <l>]                      the picture prompt for ChatGPT"},
    {{"picture"}, "twik picture <book> <page> [--lang <l>] [--edit \"<what to change>\"] [--clean]"},
    {{"learn"}, "twik learn <book>                                            art style + characters from the pictures (ChatGPT)"},
    {{"fit"}, "twik fit <book> [<lang>…]                                   one text size per edition"},
    {{"ai-prompt"}, "twik ai-prompt <book> \"<request>\" [--lang <l>]              print the prompt the AI gets"},
    {{"ai-apply"}, "twik ai-apply <book> <reply.txt> [--lang <l>] [-m <message>]"},
    {{"history", "undo", "redo", "diff"}, "twik history <book> · undo <book> · redo <book> · diff <book> <from> [<to>]"},
    {{"status"}, "twik status                                                  AI tools found and signed in"},
}};
// clang-format on

// Accepted, but left out of the usage text.
const UsageLine unlisted = {{"layout"}, "twik layout <book> <page> [--lang <l>]"};

std::string makeUsage() {
    // The "\n" here, followed by "\n  " before each listed line, gives a blank line after the
    // first line. It also gives a two-space indent per command and no final newline.
    std::string text(firstLine);
    text += "\n";
    for (const UsageLine &line : listed) {
        text += "\n  ";
        text += line.text;
    }
    return text;
}

} // namespace

const std::string &usage() {
    // The text is built once on the first call and kept for the whole run, so the returned
    // reference stays valid.
    static const std::string text = makeUsage();
    return text;
}

// Words must match exactly, with no prefix or case folding.
static bool shows(const UsageLine &line, std::string_view word) {
    for (std::string_view shown : line.words) {
        if (shown == word)
            return true;
    }
    return false;
}

// Listed lines are searched in table order, so a word in two lines would get the first. The
// unlisted line comes next.
std::string_view commandUsage(std::string_view word) {
    for (const UsageLine &line : listed) {
        if (shows(line, word))
            return line.text;
    }
    if (shows(unlisted, word))
        return unlisted.text;
    // The view points into usage()'s static string, so it stays valid after this call returns.
    return usage();
}

} // namespace twik
