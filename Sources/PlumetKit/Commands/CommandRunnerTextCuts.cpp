// Where a text is cut when part of it moves to another page.
#include "Commands/CommandRunner.hpp"

#include "Base/Unicode.hpp"

#include <cmath>
#include <cstdlib>

namespace plumet {

using Units = std::vector<TextUnit>;

// A unit's length: its characters and the line break after it.
static long long unitLength(const TextUnit &unit) {
    // For example, a line "Hi." counts 3 graphemes plus 1, so its length is 4.
    return static_cast<long long>(Unicode::graphemeCount(unit.text)) + 1;
}

// The cut position among 1 … units − 1 whose kept length is nearest to the
// target, the first on a tie; none when `allowed` admits no position.
template <class Allowed>
static std::optional<std::size_t> nearestCut(const Units &units, long long target,
                                             Allowed allowed) {
    std::optional<std::size_t> best;
    long long bestDistance = 0;
    long long kept = 0;
    // Positions start at 1, so every cut keeps at least one unit and moves at least one.
    for (std::size_t c = 1; c < units.size(); ++c) {
        // The kept length grows at every position, even a refused one, so later positions still
        // measure from the start of the text.
        kept += unitLength(units[c - 1]);
        if (!allowed(c))
            continue;
        long long distance = std::llabs(kept - target);
        // With unit lengths 4, 6 and 5 and a target of 7, position 1 keeps 4 and position 2 keeps
        // 10, both 3 away. The strict `<` keeps position 1, the shorter kept part.
        if (!best || distance < bestDistance) {
            best = c;
            bestDistance = distance;
        }
    }
    return best;
}

static Units slice(const Units &units, std::size_t begin, std::size_t end) {
    return Units(units.begin() + static_cast<std::ptrdiff_t>(begin),
                 units.begin() + static_cast<std::ptrdiff_t>(end));
}

static std::string spaced(const Units &units) {
    std::string text;
    for (const TextUnit &unit : units)
        text += (text.empty() ? "" : " ") + unit.text;
    return text;
}

std::optional<std::pair<std::string, std::string>>
CommandRunner::balancedCut(const std::vector<TextUnit> &units, long long target,
                           long long maxKeep) {
    if (units.empty())
        return std::nullopt;
    if (units.size() == 1) {
        Units sentences = TextUnits::sentences(units.front());
        if (sentences.size() < 2)
            return std::nullopt;
        // With at least two sentences and every position allowed, a cut always exists, so the
        // dereference cannot fail.
        std::size_t c = *nearestCut(sentences, target, [](std::size_t) { return true; });
        return std::pair(spaced(slice(sentences, 0, c)),
                         spaced(slice(sentences, c, sentences.size())));
    }
    // A heading stays with the text it heads.
    std::size_t c = nearestCut(units, target, [&](std::size_t at) {
                        // A position is the count of units kept. With `maxKeep` 2, only cuts after
                        // the first or second unit qualify, and never one right after a heading.
                        return static_cast<long long>(at) <= maxKeep && !units[at - 1].heading;
                    }).value_or(1);
    return std::pair(TextUnits::join(slice(units, 0, c)),
                     TextUnits::join(slice(units, c, units.size())));
}

std::pair<std::string, std::string> CommandRunner::cut(const std::string &text, double fraction) {
    Units units = TextUnits::parse(text);
    // For texts of one or two lines, the cut falls between sentences, each becoming its own unit.
    if (units.size() <= 2) {
        Units sentences;
        for (const TextUnit &unit : units) {
            Units pieces = TextUnits::sentences(unit);
            sentences.insert(sentences.end(), pieces.begin(), pieces.end());
        }
        units = std::move(sentences);
    }
    // The untouched original is returned as the kept part, with nothing to move.
    if (units.size() < 2)
        return {text, ""};

    long long total = 0;
    for (const TextUnit &unit : units)
        total += unitLength(unit);
    // Truncation rounds down; for example, a fraction of 0.5 of 15 characters gives a target of 7.
    auto target = static_cast<long long>(std::trunc(fraction * static_cast<double>(total)));
    // At least two units remain here and every position is allowed, so a cut exists.
    std::size_t c = *nearestCut(units, target, [](std::size_t) { return true; });
    return {TextUnits::join(slice(units, 0, c)), TextUnits::join(slice(units, c, units.size()))};
}

} // namespace plumet
