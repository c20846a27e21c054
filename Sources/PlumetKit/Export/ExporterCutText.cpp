#include "Export/ExporterCutText.hpp"

#include "Base/Unicode.hpp"
#include "Check/Checker.hpp"

namespace plumet::Exporter {

// How much of the cut text the warning quotes, in characters.
static constexpr std::size_t quotedCharacters = 40;

// The start of a cut text on one line: its line and paragraph breaks become
// spaces, and an ellipsis marks where the quote stops short of the text.
static std::string quoteStart(const std::string &text) {
    std::string_view start = Unicode::firstGraphemes(text, quotedCharacters);
    std::string quote;
    for (char c : start) {
        bool lineBreak = c == '\n' || c == '\r';
        if (lineBreak && (quote.empty() || quote.back() == ' '))
            continue;
        quote += lineBreak ? ' ' : c;
    }
    if (start.size() < text.size()) {
        while (!quote.empty() && quote.back() == ' ')
            quote.pop_back();
        quote += "…";
    }
    return "\"" + quote + "\"";
}

std::optional<std::string> cutTextWarning(int pageNumber, const PageLayout &layout) {
    std::size_t cut = 0;
    const std::string *firstCut = nullptr;
    for (const BlockLayout &block : layout.blocks) {
        if (!block.overflow || block.overflowText.empty())
            continue;
        cut += Unicode::graphemeCount(block.overflowText);
        if (!firstCut)
            firstCut = &block.overflowText;
    }
    if (!firstCut)
        return std::nullopt;
    return "page " + std::to_string(pageNumber) + ": the text does not fit at " +
           Checker::fmt(layout.size) + " pt: " + std::to_string(cut) +
           " characters are cut, from " + quoteStart(*firstCut) + ".";
}

} // namespace plumet::Exporter
