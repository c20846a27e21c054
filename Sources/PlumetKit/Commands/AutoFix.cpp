#include "Commands/AutoFix.hpp"

#include "Base/Unicode.hpp"
#include "Layout/LayoutEngine.hpp"
#include "Layout/TextUnits.hpp"
#include "Model/CommandError.hpp"

#include <algorithm>
#include <string>

namespace plumet::AutoFix {

// Every run ends: splitting can insert pages, and a page examined again
// counts again.
static constexpr int maxSteps = 200;
static constexpr int maxSpreadPasses = 10;

// A grown cloud may cover no more of the picture's subject than this.
static constexpr double maxSubjectOverlap = 0.06;

static std::string textIn(const TextBlock &block, std::string_view lang) {
    const std::string *text = block.text.get(lang);
    return text ? *text : std::string();
}

// The area a grown cloud must cover; none for picture and cloud pages.
static std::optional<NRect> textArea(Template pageTemplate) {
    switch (pageTemplate) {
    case Template::bottom:
        return NRect{0.05, 0.52, 0.90, 0.43};
    case Template::top:
        return NRect{0.05, 0.05, 0.90, 0.43};
    case Template::left:
        return NRect{0.05, 0.06, 0.50, 0.88};
    case Template::right:
        return NRect{0.45, 0.06, 0.50, 0.88};
    case Template::picture:
    case Template::cloud:
        return std::nullopt;
    }
    return std::nullopt;
}

static NRect joined(const NRect &a, const NRect &b) {
    double x = std::min(a.x, b.x);
    double y = std::min(a.y, b.y);
    return NRect{x, y, std::max(a.maxX(), b.maxX()) - x, std::max(a.maxY(), b.maxY()) - y};
}

// The first block, in page order, that overflows and has text in the edition.
static std::optional<std::size_t> overflowingBlock(const Page &page, const PageLayout &laid,
                                                   std::string_view lang) {
    std::size_t count = std::min(page.blocks.size(), laid.blocks.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (laid.blocks[i].overflow && !textIn(page.blocks[i], lang).empty())
            return i;
    }
    return std::nullopt;
}

// The page with the block's text place grown over the template's text area
// as a cloud, when the text then fits without covering the subject.
static std::optional<Page> grownCloud(const CommandRunner &runner, const Page &page,
                                      std::size_t index, std::string_view lang,
                                      const LayoutPage &layoutPage) {
    std::optional<NRect> area = textArea(page.pageTemplate);
    if (!area || page.blocks[index].fit == Fit::box)
        return std::nullopt;
    Page trial = page;
    TextBlock &block = trial.blocks[index];
    block.fit = Fit::bubble;
    block.zone = joined(block.zone, *area).clamped();
    Book trialBook = runner.book;
    trialBook.pages.insert_or_assign(trial.id, trial);
    PageLayout laid = layoutPage(trialBook, trial, lang);
    if (index >= laid.blocks.size() || laid.blocks[index].overflow ||
        laid.blocks[index].subjectOverlap >= maxSubjectOverlap)
        return std::nullopt;
    return trial;
}

void autofix(CommandRunner &runner, std::string_view lang, const LayoutPage &layoutPage,
             const SplitPage &splitPage) {
    std::size_t d = 0;
    for (int step = 0; step < maxSteps && d < runner.book.order.size(); ++step) {
        // The order is read again at every step: splits insert pages.
        const Page *found = runner.book.pages.get(runner.book.order[d]);
        if (!found) {
            ++d;
            continue;
        }
        Page page = *found;
        std::string number = std::to_string(d + 1);
        std::optional<std::size_t> index =
            overflowingBlock(page, layoutPage(runner.book, page, lang), lang);
        if (!index) {
            ++d;
            continue;
        }
        if (std::optional<Page> grown = grownCloud(runner, page, *index, lang, layoutPage)) {
            runner.put(std::move(*grown));
            runner.log.push_back("Page " + number +
                                 ": the text did not fit in the picture's cloud — the app's "
                                 "cloud makes room for it, away from the characters.");
            ++d;
            continue;
        }

        const std::string blockID = page.blocks[*index].id;
        const std::string before = textIn(page.blocks[*index], lang);
        runner.lang = std::string(lang);
        try {
            splitPage(runner, page, blockID);
        } catch (const CommandError &error) {
            runner.log.push_back("Page " + number + ": " + error.message());
            ++d;
            continue;
        }
        // The left half of a two-page picture sent its rest to the facing
        // page: look at it again while its text keeps changing. Otherwise the
        // next page is the new one holding the rest, split again in turn when
        // it still overflows.
        if (page.spread == SpreadSide::left) {
            const Page *now = runner.book.pages.get(page.id);
            const TextBlock *block = now ? now->block(blockID) : nullptr;
            if (!block || textIn(*block, lang) != before)
                continue;
        }
        ++d;
    }
}

// The first position of a left half standing on a right-hand (odd) page.
static std::optional<std::size_t> misplacedSpread(const Book &book) {
    for (std::size_t i = 0; i < book.order.size(); i += 2) {
        const Page *page = book.pages.get(book.order[i]);
        if (page && page->spread == SpreadSide::left)
            return i;
    }
    return std::nullopt;
}

// Of the pages before `end` that a split can shift on, the one whose first
// block holds the most text in the edition (the earliest of equals).
static const Page *longestTextPage(const Book &book, std::size_t end, std::string_view lang) {
    const Page *best = nullptr;
    std::size_t bestLength = 0;
    for (std::size_t j = 0; j < end; ++j) {
        const Page *page = book.pages.get(book.order[j]);
        if (!page || page->spread || page->blocks.empty())
            continue;
        std::string text = textIn(page->blocks.front(), lang);
        if (TextUnits::parse(text).size() < 2)
            continue;
        std::size_t length = Unicode::graphemeCount(text);
        if (!best || length > bestLength) {
            best = page;
            bestLength = length;
        }
    }
    return best;
}

void fixSpreadSides(CommandRunner &runner, std::string_view lang, const SplitPage &splitPage) {
    for (int pass = 0; pass < maxSpreadPasses; ++pass) {
        std::optional<std::size_t> spread = misplacedSpread(runner.book);
        if (!spread)
            return;
        const Page *candidate = longestTextPage(runner.book, *spread, lang);
        if (!candidate) {
            runner.log.push_back("The two-page picture on page " + std::to_string(*spread + 1) +
                                 " starts on a right-hand page and no page before it can be "
                                 "split; add a page before it.");
            return;
        }
        Page page = *candidate;
        runner.lang = std::string(lang);
        try {
            splitPage(runner, page, page.blocks.front().id);
        } catch (const CommandError &) {
            return;
        }
        runner.log.push_back("…so the two-page pictures open as spreads again.");
    }
}

} // namespace plumet::AutoFix

namespace plumet {

// Every page is laid out by a new engine over the book as changed so far.
static AutoFix::SplitPage runnerSplit() {
    return [](CommandRunner &runner, const Page &page, std::optional<std::string_view> blockID) {
        runner.split(page, blockID);
    };
}

void CommandRunner::autofix(std::string_view lang) {
    auto layoutPage = [this](const Book &current, const Page &page, std::string_view edition) {
        return LayoutEngine(current, root).layout(page, edition);
    };
    AutoFix::autofix(*this, lang, layoutPage, runnerSplit());
}

void CommandRunner::fixSpreadSides(std::string_view lang) {
    AutoFix::fixSpreadSides(*this, lang, runnerSplit());
}

} // namespace plumet
