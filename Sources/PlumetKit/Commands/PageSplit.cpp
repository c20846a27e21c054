#include "Commands/PageSplit.hpp"

#include "Base/Unicode.hpp"
#include "Commands/CommandVerbs.hpp"
#include "Layout/LayoutEngine.hpp"
#include "Layout/TextUnits.hpp"
#include "Model/CommandError.hpp"
#include "Model/LanguageNames.hpp"

#include <algorithm>
#include <string>
#include <utility>

namespace plumet::PageSplit {

using Parts = std::pair<std::string, std::string>;

static long long characters(std::string_view text) {
    return static_cast<long long>(Unicode::graphemeCount(text));
}

static std::string pageNumber(const CommandRunner &runner, const Page &page) {
    return std::to_string(runner.num(page.id));
}

static std::string textIn(const TextBlock &block, std::string_view lang) {
    const std::string *text = block.text.get(lang);
    return text ? *text : std::string();
}

std::size_t chooseBlock(const CommandRunner &runner, const Page &page,
                        std::optional<std::string_view> blockID) {
    if (page.blocks.empty())
        throw CommandError("Page " + pageNumber(runner, page) + " has no text to split.");
    std::size_t index = 0;
    if (blockID) {
        auto named = std::find_if(page.blocks.begin(), page.blocks.end(),
                                  [&](const TextBlock &b) { return sameText(b.id, *blockID); });
        if (named != page.blocks.end())
            index = static_cast<std::size_t>(named - page.blocks.begin());
    }
    if (TextUnits::parse(textIn(page.blocks[index], runner.lang)).empty())
        throw CommandError("Page " + pageNumber(runner, page) + " has no " +
                           LanguageNames::name(runner.lang) + " text to split.");
    return index;
}

// What stays (K) and what moves (R) in the runner's edition. Where only a
// little overflows, the two pages are balanced instead, keeping no more lines
// than fit; where nothing overflows (or nothing fits), the text is halved.
static Parts keptAndMoved(const CommandRunner &runner, const Page &page, const std::string &text,
                          const BlockLayout &laid) {
    std::vector<TextUnit> units = TextUnits::parse(text);
    long long half = characters(text) / 2;
    if (laid.overflow && !laid.fittedText.empty()) {
        std::size_t fittingUnits = TextUnits::parse(laid.fittedText).size();
        if (characters(laid.overflowText) < characters(laid.fittedText) / 2 && fittingUnits >= 2) {
            if (auto balanced =
                    CommandRunner::balancedCut(units, half, static_cast<long long>(fittingUnits)))
                return *balanced;
        }
        return {laid.fittedText, laid.overflowText};
    }
    if (auto balanced =
            CommandRunner::balancedCut(units, half, static_cast<long long>(units.size()) - 1))
        return *balanced;
    throw CommandError("Page " + pageNumber(runner, page) +
                       ": one paragraph cannot be split; shorten it instead.");
}

// The kept and moved parts of every edition of the block: the runner's own
// cut in its edition, the same proportion in the others.
static std::vector<std::pair<std::string, Parts>> editionParts(const CommandRunner &runner,
                                                               const TextBlock &block,
                                                               const Parts &own, double fraction) {
    std::vector<std::pair<std::string, Parts>> parts;
    for (const auto &[lang, text] : block.text) {
        bool ownEdition = sameText(lang, runner.lang);
        parts.emplace_back(lang, ownEdition ? own : CommandRunner::cut(text, fraction));
    }
    return parts;
}

// The facing page when the page is the left half of a two-page picture and
// the next page of the reading order is its right half.
static std::optional<Page> facingPage(const CommandRunner &runner, const Page &page) {
    if (page.spread != SpreadSide::left)
        return std::nullopt;
    std::optional<std::size_t> number = runner.book.number(page.id);
    if (!number || *number >= runner.book.order.size())
        return std::nullopt;
    const Page *next = runner.book.pages.get(runner.book.order[*number]);
    if (!next || next->spread != SpreadSide::right)
        return std::nullopt;
    return *next;
}

static void moveToFacingPage(CommandRunner &runner, Page page, std::size_t blockIndex, Page facing,
                             const std::vector<std::pair<std::string, Parts>> &parts) {
    if (facing.blocks.empty())
        facing.blocks.push_back(CommandVerbs::emptyTextBlock(NRect{0.07, 0.63, 0.86, 0.31}));
    TextBlock &block = page.blocks[blockIndex];
    TextMap &arriving = facing.blocks.front().text;
    for (const auto &[lang, kept_moved] : parts) {
        const auto &[kept, moved] = kept_moved;
        block.text.insert_or_assign(lang, kept);
        // The moved text goes first; an edition that moves nothing keeps the
        // facing text as it was rather than gain a leading blank line.
        std::string before = textIn(facing.blocks.front(), lang);
        std::string after = moved;
        if (!before.empty())
            after = moved.empty() ? before : moved + "\n\n" + before;
        arriving.insert_or_assign(lang, after);
    }
    std::string line = "Page " + pageNumber(runner, page) +
                       " is the left half of a two-page picture: the rest of its text moved to "
                       "the facing page " +
                       pageNumber(runner, facing) + ".";
    runner.put(std::move(page));
    runner.put(std::move(facing));
    runner.log.push_back(line);
}

// The page that takes the rest: the cloud page's own picture, else the
// picture and place of the nearest cloud page, else the page's own template
// without a picture (it gets a picture prompt later).
static Page continuation(const CommandRunner &runner, const Page &page, const TextBlock &block) {
    Page next{.id = runner.book.newPageID(page.id), .pageTemplate = page.pageTemplate};
    TextBlock place{.id = block.id, .fit = block.fit, .zone = block.zone, .text = {}};
    if (page.pageTemplate == Template::cloud) {
        next.image = page.image;
        next.images = page.images;
    } else if (std::optional<Page> cloud = runner.nearestCloudPage(page.id)) {
        next.pageTemplate = Template::cloud;
        next.image = cloud->image;
        next.images = cloud->images;
        place.zone =
            cloud->blocks.empty() ? NRect{0.12, 0.12, 0.76, 0.76} : cloud->blocks.front().zone;
        place.fit = Fit::automatic;
    }
    if (!page.picture.empty())
        next.picture = "Continues page " + pageNumber(runner, page) + ": " + page.picture;
    next.blocks.push_back(std::move(place));
    return next;
}

static void moveToNewPage(CommandRunner &runner, Page page, std::size_t blockIndex,
                          const std::vector<std::pair<std::string, Parts>> &parts) {
    TextBlock &block = page.blocks[blockIndex];
    Page next = continuation(runner, page, block);
    for (const auto &[lang, kept_moved] : parts) {
        block.text.insert_or_assign(lang, kept_moved.first);
        next.blocks.front().text.insert_or_assign(lang, kept_moved.second);
    }

    std::vector<std::string> &order = runner.book.order;
    std::size_t index = runner.book.number(page.id).value_or(0);
    std::size_t at = std::min(index == 0 ? std::size_t{1} : index, order.size());
    std::size_t n = index == 0 ? 1 : index;
    std::string line = "Split page " + std::to_string(n) +
                       ": the rest of the text moved to a new page " + std::to_string(n + 1) +
                       " (" + next.id + ")" +
                       (next.image ? ", a text page with the book's frame picture."
                                   : " — it needs a picture (prompt ready).");
    std::string id = next.id;
    runner.put(std::move(page));
    runner.put(std::move(next));
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), id);
    runner.log.push_back(line);
}

void apply(CommandRunner &runner, const Page &page, std::size_t blockIndex,
           const BlockLayout &laid) {
    const TextBlock &block = page.blocks.at(blockIndex);
    std::string text = textIn(block, runner.lang);
    Parts own = keptAndMoved(runner, page, text, laid);
    double fraction = static_cast<double>(characters(own.first)) /
                      static_cast<double>(std::max(1LL, characters(text)));
    auto parts = editionParts(runner, block, own, fraction);

    if (std::optional<Page> facing = facingPage(runner, page))
        moveToFacingPage(runner, page, blockIndex, std::move(*facing), parts);
    else
        moveToNewPage(runner, page, blockIndex, parts);
}

} // namespace plumet::PageSplit

namespace plumet {

void CommandRunner::split(const Page &page, std::optional<std::string_view> blockID) {
    std::size_t index = PageSplit::chooseBlock(*this, page, blockID);
    const TextBlock &block = page.blocks[index];
    // The block as it stands, on its page's picture, at the edition's size.
    LayoutEngine engine(book, root);
    const PageRaster &raster = engine.raster(page, lang);
    const std::string *text = block.text.get(lang);
    BlockLayout laid =
        engine.layoutBlock(block, text ? *text : std::string(), book.sizeFor(lang), raster, {});
    PageSplit::apply(*this, page, index, laid);
}

} // namespace plumet
