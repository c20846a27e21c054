/*
 * Maps each AI provider to its stored word, its display title and its tool's file name, and says
 * which provider can draw pictures. The static assertion keeps the word table matching
 * allAIProviders, in the same order.
 */
#include "AI/AIProvider.hpp"

namespace plumet {

static constexpr auto words =
    enumWords<AIProvider>({{AIProvider::claude, "claude"}, {AIProvider::chatgpt, "chatgpt"}});
static_assert(words.values() == allAIProviders);

std::string_view toString(AIProvider provider) { return words.word(provider); }

template <> std::optional<AIProvider> fromString<AIProvider>(std::string_view text) {
    return words.value(text);
}

std::string_view title(AIProvider provider) {
    return provider == AIProvider::chatgpt ? "ChatGPT" : "Claude";
}

std::string_view tool(AIProvider provider) {
    return provider == AIProvider::chatgpt ? "codex" : "claude";
}

bool canMakePictures(AIProvider provider) { return provider == AIProvider::chatgpt; }

} // namespace plumet
