#include "AI/AIProvider.hpp"

namespace plumet {

std::string_view toString(AIProvider provider) {
    return provider == AIProvider::chatgpt ? "chatgpt" : "claude";
}

template <> std::optional<AIProvider> fromString<AIProvider>(std::string_view text) {
    for (AIProvider provider : allAIProviders) {
        if (toString(provider) == text)
            return provider;
    }
    return std::nullopt;
}

std::string_view title(AIProvider provider) {
    return provider == AIProvider::chatgpt ? "ChatGPT" : "Claude";
}

std::string_view tool(AIProvider provider) {
    return provider == AIProvider::chatgpt ? "codex" : "claude";
}

bool canMakePictures(AIProvider provider) { return provider == AIProvider::chatgpt; }

} // namespace plumet
