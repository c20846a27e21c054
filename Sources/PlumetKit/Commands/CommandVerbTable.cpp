/*
 * Maps each verb name of the command language to the function that carries it out. `find` is how
 * `CommandRunner::apply` reaches a verb. Verbs mapped to `notBuilt` are recognised, yet they fail
 * with an error naming them. `joinedArgs` and `bodyOrWords` rebuild a free-text argument from the
 * command's words or its body.
 */
#include "Commands/CommandVerbs.hpp"

#include "Model/CommandError.hpp"

#include <array>
#include <utility>

namespace plumet::CommandVerbs {

// Every verb of the language, in the order in which the language is
// published; two names of one command share a function.
static constexpr std::array<std::pair<std::string_view, Verb>, 36> table{{
    {"text", notBuilt},
    {"set-text", notBuilt},
    {"split", notBuilt},
    {"move-text", notBuilt},
    {"insert-page", notBuilt},
    {"add-page", notBuilt},
    {"delete-page", notBuilt},
    {"remove-page", notBuilt},
    {"move-page", notBuilt},
    {"image", notBuilt},
    {"swap-image", notBuilt},
    {"zone", notBuilt},
    {"fit", notBuilt},
    {"template", notBuilt},
    {"add-block", notBuilt},
    {"remove-block", notBuilt},
    {"picture", notBuilt},
    {"describe", notBuilt},
    {"character", character},
    {"art-style", artStyle},
    {"title", title},
    {"back-text", backText},
    {"cover", cover},
    {"spread", notBuilt},
    {"size", size},
    {"min-size", minSize},
    {"font", font},
    {"align", align},
    {"line-height", lineHeight},
    {"trim", trim},
    {"language", language},
    {"lang", language},
    {"fit-sizes", notBuilt},
    {"autofix", notBuilt},
    {"fix", notBuilt},
    {"check", check},
}};

Verb find(std::string_view verb) {
    // The scan compares names exactly, byte for byte, and the first entry that matches wins.
    for (const auto &[name, function] : table) {
        if (name == verb)
            return function;
    }
    // A null result makes `apply` report an unknown command.
    return nullptr;
}

std::string joinedArgs(const ParsedCommand &command, std::size_t first) {
    std::string text;
    for (std::size_t i = first; i < command.args.size(); ++i) {
        // For example, with the arguments "a", "b" and "c" and `first` 1, the result is "b c". A
        // `first` past the end gives an empty text.
        if (i > first)
            text += ' ';
        text += command.args[i];
    }
    return text;
}

std::string bodyOrWords(const ParsedCommand &command, std::size_t first) {
    // A body wins even when words follow the verb.
    return command.body ? *command.body : joinedArgs(command, first);
}

void notBuilt(CommandRunner &, const ParsedCommand &command) {
    // It throws before touching the runner, so the book, log and touched pages stay as they were.
    throw CommandError("The command \"" + command.verb + "\" (line " +
                       std::to_string(command.line) + ") is not built yet.");
}

} // namespace plumet::CommandVerbs
