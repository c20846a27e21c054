#include "AI/AIReply.hpp"

#include "Base/Unicode.hpp"
#include "Commands/CommandVerbs.hpp"

#include <optional>
#include <vector>

namespace plumet {

template <class Lines> static std::string joined(const Lines &lines) {
    std::string text;
    bool first = true;
    for (const auto &line : lines) {
        if (!first)
            text += '\n';
        text += line;
        first = false;
    }
    return text;
}

static std::string prose(const std::vector<std::string_view> &lines) {
    return std::string(Unicode::trimWhitespace(joined(lines)));
}

static bool isFence(std::string_view line) {
    return Unicode::trimHorizontalSpace(line).starts_with("```");
}

// The first word of a trimmed line: everything up to its first blank.
static std::string_view firstWord(std::string_view trimmed) {
    std::size_t offset = 0;
    while (offset < trimmed.size()) {
        std::size_t next = offset;
        if (Unicode::isHorizontalSpace(Unicode::decodeUTF8(trimmed, next)))
            break;
        offset = next;
    }
    return trimmed.substr(0, offset);
}

// Every fenced block holds commands, whatever its tag. Absent when the reply
// has no fence at all.
static std::optional<AIReply> fencedBlocks(const std::vector<std::string_view> &lines) {
    std::vector<std::string_view> proseLines;
    std::vector<std::string> blocks;
    std::vector<std::string_view> current;
    bool inside = false;
    for (std::string_view line : lines) {
        if (!isFence(line)) {
            (inside ? current : proseLines).push_back(line);
            continue;
        }
        if (inside) {
            blocks.push_back(joined(current));
            current.clear();
        }
        inside = !inside;
    }
    // A block the AI forgot to close still counts, even an empty one.
    if (inside)
        blocks.push_back(joined(current));
    if (blocks.empty())
        return std::nullopt;
    return AIReply{prose(proseLines), joined(blocks)};
}

// Without fences, a line is a command when its first word is a verb; a text
// body opened with "<<<" and not closed on that line runs to the line that
// ends with ">>>", whatever its lines begin with.
static AIReply looseCommands(const std::vector<std::string_view> &lines) {
    std::vector<std::string_view> proseLines;
    std::vector<std::string_view> commandLines;
    bool inBody = false;
    for (std::string_view line : lines) {
        std::string_view trimmed = Unicode::trimHorizontalSpace(line);
        if (inBody) {
            commandLines.push_back(line);
            if (trimmed.ends_with(">>>"))
                inBody = false;
            continue;
        }
        std::string word = Unicode::lowercased(firstWord(trimmed));
        if (!AIReply::knownVerbs().contains(word)) {
            proseLines.push_back(line);
            continue;
        }
        commandLines.push_back(line);
        if (trimmed.find("<<<") != std::string_view::npos && !trimmed.ends_with(">>>"))
            inBody = true;
    }
    return AIReply{prose(proseLines), joined(commandLines)};
}

AIReply AIReply::parse(std::string_view reply) {
    auto lines = Unicode::splitLines(reply);
    if (auto fenced = fencedBlocks(lines))
        return *fenced;
    return looseCommands(lines);
}

const std::set<std::string, std::less<>> &AIReply::knownVerbs() {
    static const std::set<std::string, std::less<>> verbs = [] {
        std::set<std::string, std::less<>> all;
        for (std::string_view name : CommandVerbs::names())
            all.emplace(name);
        return all;
    }();
    return verbs;
}

} // namespace plumet
