// Moving whole paragraphs from one page's text to another's.
#include "Commands/CommandRunner.hpp"

#include "Commands/CommandVerbs.hpp"
#include "Layout/TextUnits.hpp"
#include "Model/CommandError.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace plumet {

using Paragraph = std::vector<TextUnit>;

// A paragraph starts at a heading or a paragraph start (or at the first line)
// and takes in every following line that is neither.
static std::vector<Paragraph> paragraphs(const std::vector<TextUnit> &units) {
    std::vector<Paragraph> result;
    for (const TextUnit &unit : units) {
        if (result.empty() || unit.heading || unit.paragraphStart)
            result.emplace_back();
        result.back().push_back(unit);
    }
    return result;
}

static std::string joined(std::vector<Paragraph>::const_iterator begin,
                          std::vector<Paragraph>::const_iterator end) {
    std::vector<TextUnit> units;
    for (auto paragraph = begin; paragraph != end; ++paragraph)
        units.insert(units.end(), paragraph->begin(), paragraph->end());
    return TextUnits::join(units);
}

void CommandRunner::moveText(const Page &from, bool first, long long count, const Page &to) {
    if (from.blocks.empty())
        throw CommandError("Page " + std::to_string(num(from.id)) + " has no text.");
    Page source = from;
    // Text moved within one page goes round that page, never into a second
    // copy of it that would store the moved paragraphs twice.
    bool samePage = sameText(from.id, to.id);
    Page targetCopy = to;
    Page &target = samePage ? source : targetCopy;
    if (target.blocks.empty())
        target.blocks.push_back(
            CommandVerbs::emptyTextBlock(CommandVerbs::textPlace(target.pageTemplate)));

    // Every edition of the source's first block, each on its own.
    const TextMap sourceTexts = source.blocks.front().text;
    for (const auto &[lang, text] : sourceTexts) {
        std::vector<Paragraph> all = paragraphs(TextUnits::parse(text));
        auto k = static_cast<std::ptrdiff_t>(
            std::min(static_cast<unsigned long long>(std::max(count, 0LL)),
                     static_cast<unsigned long long>(all.size())));
        // Moving nothing leaves both texts exactly as they were.
        if (k == 0)
            continue;
        auto split = first ? all.begin() + k : all.end() - k;
        std::string kept = first ? joined(split, all.end()) : joined(all.begin(), split);
        std::string moved = first ? joined(all.begin(), split) : joined(split, all.end());

        source.blocks.front().text.insert_or_assign(lang, kept);
        TextMap &targetTexts = target.blocks.front().text;
        const std::string *existing = targetTexts.get(lang);
        std::string arrived = moved;
        if (existing && !existing->empty())
            arrived = first ? *existing + "\n\n" + moved : moved + "\n\n" + *existing;
        targetTexts.insert_or_assign(lang, arrived);
    }

    int fromNumber = num(source.id);
    int toNumber = num(target.id);
    put(source);
    if (!samePage)
        put(targetCopy);
    log.push_back("Moved " + std::to_string(count) + " paragraph(s) from page " +
                  std::to_string(fromNumber) + " to page " + std::to_string(toNumber) + ".");
}

} // namespace plumet
