/*
 * Maps each command word to the function that carries it out and offers the small helpers the
 * verbs share. Aliases such as "add-page" and "insert-page" are separate entries pointing at one
 * function, so the table has 36 rows but fewer distinct verbs. Lookup and listing both walk the
 * same constant array, so adding a word means adding one row and raising the array size to match.
 */
#include "Commands/CommandVerbs.hpp"

#include <array>
#include <utility>

namespace plumet::CommandVerbs {

// Every verb of the language, in the order in which the language is
// published; two names of one command share a function.
static constexpr std::array<std::pair<std::string_view, Verb>, 36> table{{
    {"text", text},
    {"set-text", text},
    {"split", split},
    {"move-text", moveText},
    {"insert-page", insertPage},
    {"add-page", insertPage},
    {"delete-page", deletePage},
    {"remove-page", deletePage},
    {"move-page", movePage},
    {"image", image},
    {"swap-image", image},
    {"zone", zone},
    {"fit", fit},
    {"template", setTemplate},
    {"add-block", addBlock},
    {"remove-block", removeBlock},
    {"picture", picture},
    {"describe", picture},
    {"character", character},
    {"art-style", artStyle},
    {"title", title},
    {"back-text", backText},
    {"cover", cover},
    {"spread", spread},
    {"size", size},
    {"min-size", minSize},
    {"font", font},
    {"align", align},
    {"line-height", lineHeight},
    {"trim", trim},
    {"language", language},
    {"lang", language},
    {"fit-sizes", fitSizes},
    {"autofix", autofix},
    {"fix", autofix},
    {"check", check},
}};

// Linear scan with exact comparison; an unknown word yields nullptr, which callers must test
// before calling.
Verb find(std::string_view verb) {
    for (const auto &[name, function] : table) {
        if (name == verb)
            return function;
    }
    return nullptr;
}

// Names come out in table order, aliases included, so the list always has 36 entries.
std::vector<std::string_view> names() {
    std::vector<std::string_view> all;
    for (const auto &entry : table)
        all.push_back(entry.first);
    return all;
}

// Example: args [a, b, c] with first 1 give "b c"; a first at or past the end gives an empty
// string.
std::string joinedArgs(const ParsedCommand &command, std::size_t first) {
    std::string text;
    for (std::size_t i = first; i < command.args.size(); ++i) {
        if (i > first)
            text += ' ';
        text += command.args[i];
    }
    return text;
}

// A body wins even when words follow it, so those words are then ignored.
std::string bodyOrWords(const ParsedCommand &command, std::size_t first) {
    return command.body ? *command.body : joinedArgs(command, first);
}

// An index past the end gives nullopt rather than throwing, leaving the verb's page lookup to
// report it.
std::optional<std::string_view> argument(const ParsedCommand &command, std::size_t index) {
    if (index >= command.args.size())
        return std::nullopt;
    return command.args[index];
}

std::string pageLine(int number, std::string_view what) {
    return "Page " + std::to_string(number) + ": " + std::string(what);
}

// A template without its own text place falls back to the bottom template's place; the dereference
// relies on bottom always having one.
NRect textPlace(Template pageTemplate) {
    return defaultZone(pageTemplate).value_or(*defaultZone(Template::bottom));
}

// Every block starts with id "text", so callers needing a unique id overwrite it, as addBlock
// does.
TextBlock emptyTextBlock(const NRect &zone) {
    return TextBlock{.id = "text", .fit = Fit::automatic, .zone = zone, .text = {}};
}

} // namespace plumet::CommandVerbs
