#pragma once

#include "Arguments.hpp"

#include "AI/AIProvider.hpp"

#include <string>

namespace twik {

// The provider that "--provider" names: ChatGPT for "chatgpt", Claude for
// anything else (a misspelt name included) and when it is absent.
plumet::AIProvider providerOption(Arguments &args);

// Prints an AI task's progress as it goes: "… " and the text.
void printProgress(const std::string &text);

// The AI commands that edit a book in plain words: `ai`, `translate`,
// `ai-prompt` and `ai-apply`.
int askAI(Arguments &args);
int translateBook(Arguments &args);
int printEditPrompt(Arguments &args);
int applyReply(Arguments &args);

// The AI commands about pictures: `prompt`, `picture` and `learn`.
int printPicturePrompt(Arguments &args);
int makePicture(Arguments &args);
int learnFromPictures(Arguments &args);

} // namespace twik
