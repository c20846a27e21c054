/*
 * Collects the AI group of commands into one table and gives their handlers two shared pieces: the
 * provider chosen by "--provider" and a progress printer. The status command walks every provider
 * and prints where its tool was found, or "not found", with its detail.
 */
#include "AICommands.hpp"

#include "AIEditCommands.hpp"
#include "AIPictureCommands.hpp"
#include "CommandTable.hpp"
#include "Output.hpp"

#include "AI/AITools.hpp"

namespace twik {

plumet::AIProvider providerOption(Arguments &args) {
    // Reading the option also records "--provider" as one the command asked for, so a later
    // requirePositionals accepts it; the match is exact, so "ChatGPT" gives Claude.
    return args.opt("--provider").value_or("claude") == "chatgpt" ? plumet::AIProvider::chatgpt
                                                                  : plumet::AIProvider::claude;
}

void printProgress(const std::string &text) { print("… " + text); }

// Which tools are found and signed in; needs no book.
static int showStatus(Arguments &args) {
    // No positionals are needed, but the call still answers "--help" and refuses any option given.
    requirePositionals(args, 0);
    for (plumet::AIProvider provider : plumet::allAIProviders) {
        plumet::AIStatus status = plumet::AITools::status(provider);
        print(std::string(plumet::title(provider)) + ": " + status.path.value_or("not found") +
              " — " + status.detail);
    }
    return 0;
}

std::vector<Command> aiCommands() {
    return {{"ai", askAI},
            {"translate", translateBook},
            {"prompt", printPicturePrompt},
            {"picture", makePicture},
            {"learn", learnFromPictures},
            {"ai-prompt", printEditPrompt},
            {"ai-apply", applyReply},
            {"status", showStatus}};
}

} // namespace twik
