#pragma once

#include "Arguments.hpp"
#include "CommandTable.hpp"

#include "AI/AIProvider.hpp"

#include <string>
#include <vector>

namespace twik {

// The provider that "--provider" names: ChatGPT for "chatgpt", Claude for
// anything else (a misspelt name included) and when it is absent.
plumet::AIProvider providerOption(Arguments &args);

// Prints an AI task's progress as it goes: "… " and the text.
void printProgress(const std::string &text);

// The AI group of commands, in the order the tool tries them.
std::vector<Command> aiCommands();

} // namespace twik
