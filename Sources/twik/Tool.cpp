/*
 * Dispatches the first word to its command and turns the outcome into an exit status. It returns
 * the command's own status, 0 after help is printed, and 1 after any failure is printed on
 * standard error.
 */
#include "Tool.hpp"

#include "CommandTable.hpp"
#include "Failure.hpp"
#include "Output.hpp"
#include "Usage.hpp"

#include <exception>

namespace twik {

int runTool(std::vector<std::string> words) {
    Arguments args(std::move(words));
    if (args.empty()) {
        print(usage());
        return 0;
    }
    std::string word = args.takeFirst();
    for (const Command &command : commandTable()) {
        if (command.word != word)
            continue;
        try {
            return command.run(args);
        } catch (const HelpAsked &) {
            // Asked before the command made or opened anything.
            print(commandUsage(word));
            return 0;
        } catch (const Failure &failure) {
            // Failure messages print as they are; other exceptions gain the "error: " prefix.
            printError(failure.message());
        } catch (const std::exception &error) {
            printError("error: " + describe(error));
        }
        return 1;
    }
    // An unknown command word prints the usage text and exits with 0.
    print(usage());
    return 0;
}

} // namespace twik
