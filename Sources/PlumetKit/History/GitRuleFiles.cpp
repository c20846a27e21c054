/*
 * Reads git's rule and settings files up to a size cap. It answers two rough questions about their
 * text: does a pattern file hold any pattern, and does a settings text name a given word?
 */
#include "History/GitRuleFiles.hpp"

#include "Platform/FileSystem.hpp"

#include <algorithm>

namespace plumet {

std::optional<std::string> GitRuleFiles::read(const std::filesystem::path &file) {
    std::optional<std::string> text = FileSystem::readRegularFileStart(file, largestRuleFile + 1);
    if (!text || text->size() > largestRuleFile)
        return std::nullopt;
    return text;
}

bool GitRuleFiles::hasPatterns(std::string_view text) {
    while (!text.empty()) {
        std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        // Takes the line and its line feed off the text; the min keeps a last line without a line
        // feed from running past the end.
        text.remove_prefix(std::min(end + 1, text.size()));
        auto start = line.find_first_not_of(" \t\r");
        if (start != std::string_view::npos && line[start] != '#')
            return true;
    }
    return false;
}

bool GitRuleFiles::mentions(std::string_view settings,
                            std::initializer_list<std::string_view> words) {
    // Only ASCII letters are lowered, independent of the locale. A word counts anywhere, even
    // inside a longer word or a comment.
    std::string lower(settings);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return std::any_of(words.begin(), words.end(), [&](std::string_view word) {
        return lower.find(word) != std::string::npos;
    });
}

} // namespace plumet
