#pragma once

#include "Model/EnumText.hpp"

#include <array>
#include <optional>
#include <string_view>

namespace plumet {

// The AI services the author can work with. The system never talks to them
// itself: each is reached through its own command-line tool, signed in with
// the author's subscription.
enum class AIProvider { claude, chatgpt };

// Every provider, in the order in which lists of providers are shown.
inline constexpr std::array<AIProvider, 2> allAIProviders{AIProvider::claude, AIProvider::chatgpt};

// The provider's raw value and id: "claude" or "chatgpt".
std::string_view toString(AIProvider provider);
// Exactly "claude" or "chatgpt" (case-sensitive); anything else gives none.
template <> std::optional<AIProvider> fromString<AIProvider>(std::string_view text);

// The name shown to the author: "Claude" or "ChatGPT".
std::string_view title(AIProvider provider);
// The file name of the provider's command-line tool: "claude" or "codex".
std::string_view tool(AIProvider provider);
// Only ChatGPT draws pictures.
bool canMakePictures(AIProvider provider);

} // namespace plumet
