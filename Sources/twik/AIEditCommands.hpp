#pragma once

#include "Arguments.hpp"

namespace twik {

// The AI commands that edit a book in plain words: `ai`, `translate`,
// `ai-prompt` and `ai-apply`.
int askAI(Arguments &args);
int translateBook(Arguments &args);
int printEditPrompt(Arguments &args);
int applyReply(Arguments &args);

} // namespace twik
