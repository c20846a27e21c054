// The verbs that change the book's text style. None of them touches a page.
#include "Commands/CommandNumbers.hpp"
#include "Commands/CommandVerbs.hpp"

#include "Check/Fitter.hpp"
#include "Model/CommandError.hpp"
#include "Model/LanguageNames.hpp"

#include <limits>

namespace plumet::CommandVerbs {

// The first argument as a number within [low, high], else an error with the
// verb's message. Values that are not numbers, not finite or out of range fail
// alike, so nothing unusable reaches the book.
static double numberArgument(const ParsedCommand &command, double low, double high,
                             const char *message) {
    std::optional<double> value;
    if (!command.args.empty())
        value = CommandNumbers::parse(command.args[0]);
    if (!value || *value < low || *value > high)
        throw CommandError(message);
    return *value;
}

void size(CommandRunner &runner, const ParsedCommand &command) {
    double points = numberArgument(command, 8, 48, "size: a number of points, 8…48");
    runner.book.style.size = points;
    // Every edition uses the new size until it is fitted again.
    runner.book.sizes.clear();
    runner.log.push_back("Text size " + CommandNumbers::format(points) + " pt for the whole book.");
}

void minSize(CommandRunner &runner, const ParsedCommand &command) {
    double points = numberArgument(command, 6, std::numeric_limits<double>::max(),
                                   "min-size: a number of points");
    runner.book.style.minSize = points;
    runner.log.push_back("Smallest text size " + CommandNumbers::format(points) + " pt.");
}

void font(CommandRunner &runner, const ParsedCommand &command) {
    std::string name = joinedArgs(command, 0);
    if (name.empty())
        throw CommandError("font: a font name");
    runner.book.style.font = name;
    runner.book.sizes.clear();
    runner.log.push_back("Font " + name + " for the whole book.");
}

void align(CommandRunner &runner, const ParsedCommand &command) {
    std::optional<Align> alignment;
    if (!command.args.empty())
        alignment = fromString<Align>(command.args[0]);
    if (!alignment)
        throw CommandError("align: center or left");
    runner.book.style.align = *alignment;
    runner.log.push_back("Text alignment " + std::string(toString(*alignment)) + ".");
}

void lineHeight(CommandRunner &runner, const ParsedCommand &command) {
    double factor = numberArgument(command, 1, 2.5, "line-height: 1…2.5");
    runner.book.style.lineHeight = factor;
    runner.log.push_back("Line height " + CommandNumbers::format(factor) + ".");
}

// One line for a fitted edition: its size, and the pages to shorten when the
// text is too long even at the smallest size.
static std::string fittedLine(const Book &book, const Fitter::Result &fitted) {
    std::string line = LanguageNames::name(fitted.lang) + ": " +
                       CommandNumbers::format(fitted.size) + " pt on every page";
    if (fitted.stillOverflowing.empty())
        return line + ".";
    std::string numbers;
    for (const std::string &pageID : fitted.stillOverflowing) {
        std::optional<std::size_t> number = book.number(pageID);
        if (!number)
            continue;
        numbers += (numbers.empty() ? "" : ", ") + std::to_string(*number);
    }
    return line + "; still too long on " + numbers + " \u2014 shorten those.";
}

void fitSizes(CommandRunner &runner, const ParsedCommand &command) {
    // Codes given are taken as they are, whether or not the book has them.
    std::vector<std::string> editions = command.args.empty() ? runner.book.languages : command.args;
    std::string mainLang = runner.book.mainLanguage();
    for (const std::string &lang : editions) {
        // The main edition always prints at the style's size.
        if (lang == mainLang) {
            runner.book.sizes.erase(lang);
            continue;
        }
        Fitter::Result fitted = Fitter::fit(runner.book, runner.root, lang);
        runner.book.sizes.insert_or_assign(lang, fitted.size);
        runner.log.push_back(fittedLine(runner.book, fitted));
    }
}

void autofix(CommandRunner &runner, const ParsedCommand &command) {
    std::string lang = command.args.empty() ? runner.lang : command.args[0];
    runner.autofix(lang);
    runner.fixSpreadSides(lang);
}

// A script of checks only changes nothing; its callers check after every run.
void check(CommandRunner &, const ParsedCommand &) {}

} // namespace plumet::CommandVerbs
