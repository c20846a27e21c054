#pragma once

#include "Commands/CommandRunner.hpp"
#include "Commands/ParsedCommand.hpp"
#include "Model/NRect.hpp"
#include "Model/Template.hpp"
#include "Model/TextBlock.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The verbs of the command language, one function each, called by
// `CommandRunner::apply` through its verb table. Each checks its arguments
// before it changes the runner's book, so a failing verb changes nothing.
namespace plumet::CommandVerbs {

using Verb = void (*)(CommandRunner &, const ParsedCommand &);

// The verb table in its published order, aliases next to their commands;
// nullptr when the verb is not one of the language's.
Verb find(std::string_view verb);

// Every verb of the language (aliases included), in the table's order.
std::vector<std::string_view> names();

// Text blocks of one page.
void text(CommandRunner &runner, const ParsedCommand &command);
void zone(CommandRunner &runner, const ParsedCommand &command);
void fit(CommandRunner &runner, const ParsedCommand &command);
void addBlock(CommandRunner &runner, const ParsedCommand &command);
void removeBlock(CommandRunner &runner, const ParsedCommand &command);
void moveText(CommandRunner &runner, const ParsedCommand &command);
void split(CommandRunner &runner, const ParsedCommand &command);

// Pages as wholes.
void insertPage(CommandRunner &runner, const ParsedCommand &command);
void deletePage(CommandRunner &runner, const ParsedCommand &command);
void movePage(CommandRunner &runner, const ParsedCommand &command);
void setTemplate(CommandRunner &runner, const ParsedCommand &command);
void image(CommandRunner &runner, const ParsedCommand &command);
void picture(CommandRunner &runner, const ParsedCommand &command);
void spread(CommandRunner &runner, const ParsedCommand &command);

// Book content.
void character(CommandRunner &runner, const ParsedCommand &command);
void artStyle(CommandRunner &runner, const ParsedCommand &command);
void title(CommandRunner &runner, const ParsedCommand &command);
void backText(CommandRunner &runner, const ParsedCommand &command);
void cover(CommandRunner &runner, const ParsedCommand &command);
void language(CommandRunner &runner, const ParsedCommand &command);
void trim(CommandRunner &runner, const ParsedCommand &command);

// Text style.
void size(CommandRunner &runner, const ParsedCommand &command);
void minSize(CommandRunner &runner, const ParsedCommand &command);
void font(CommandRunner &runner, const ParsedCommand &command);
void align(CommandRunner &runner, const ParsedCommand &command);
void lineHeight(CommandRunner &runner, const ParsedCommand &command);
void fitSizes(CommandRunner &runner, const ParsedCommand &command);
void autofix(CommandRunner &runner, const ParsedCommand &command);
void check(CommandRunner &runner, const ParsedCommand &command);

// The arguments from `first` on, joined with single spaces.
std::string joinedArgs(const ParsedCommand &command, std::size_t first);

// The body, else the arguments from `first` on joined with single spaces.
std::string bodyOrWords(const ParsedCommand &command, std::size_t first);

// The argument at `index`, absent when the command has fewer.
std::optional<std::string_view> argument(const ParsedCommand &command, std::size_t index);

// "Page <number>: " followed by `what`: the form of most page log lines.
std::string pageLine(int number, std::string_view what);

// A template's place for text; for a picture-only page, which has none, the
// place of a bottom page.
NRect textPlace(Template pageTemplate);

// The block a page gets when text arrives and it has none: "text", fitting
// automatically in `zone`, without text.
TextBlock emptyTextBlock(const NRect &zone);

} // namespace plumet::CommandVerbs
