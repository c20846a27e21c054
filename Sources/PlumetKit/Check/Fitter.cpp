#include "Check/Fitter.hpp"

#include "Layout/Fonts.hpp"
#include "Layout/LayoutEngine.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace plumet::Fitter {

static constexpr double step = 0.5;
static constexpr double defaultSize = 18;
static constexpr double defaultMinSize = 14;
// Past 2^52 half points apart, `styleSize − 0.5 × k` no longer changes.
static constexpr double maxSteps = 4503599627370496.0;

// A size read from a file that is not a usable size counts as the default.
static double usable(double size, double fallback) {
    return std::isfinite(size) && size > 0 ? size : fallback;
}

Candidates::Candidates(double styleSize, double minSize) : styleSize(styleSize), minSize(minSize) {
    // How many of styleSize − 0.5 × k are not below minSize, found by division
    // and then corrected for rounding against the values themselves.
    std::size_t fromStyle = 0;
    if (styleSize >= minSize) {
        double steps = std::min(std::floor((styleSize - minSize) / step), maxSteps);
        auto k = static_cast<std::size_t>(steps);
        while (k > 0 && styleSize - step * static_cast<double>(k) < minSize)
            --k;
        while (static_cast<double>(k) < maxSteps &&
               styleSize - step * static_cast<double>(k + 1) >= minSize)
            ++k;
        fromStyle = k + 1;
    }
    count = fromStyle;
    if (fromStyle == 0 || at(fromStyle - 1) != minSize)
        ++count;
}

double Candidates::at(std::size_t position) const {
    double value = styleSize - step * static_cast<double>(position);
    return value >= minSize ? value : minSize;
}

Result search(double styleSize, double minSize, std::string_view lang,
              const OverflowTest &overflowing) {
    double size = usable(styleSize, defaultSize);
    double smallest = usable(minSize, defaultMinSize);
    Result result{.lang = std::string(lang), .size = size};
    if (overflowing(size).empty())
        return result;

    Candidates candidates(size, smallest);
    // Too long even at the smallest size: the pages over there, listed by a
    // second run of the test.
    if (!overflowing(smallest).empty()) {
        result.size = smallest;
        result.stillOverflowing = overflowing(smallest);
        return result;
    }
    // Fitting is monotone in the size: find the first candidate that fits.
    std::size_t lo = 0;
    std::size_t hi = candidates.count - 1;
    while (lo < hi) {
        std::size_t mid = lo + (hi - lo) / 2;
        if (overflowing(candidates.at(mid)).empty())
            hi = mid;
        else
            lo = mid + 1;
    }
    result.size = candidates.at(lo);
    return result;
}

bool overflows(const Page &page, const PageLayout &layout, std::string_view lang) {
    for (const BlockLayout &laid : layout.blocks) {
        if (!laid.overflow)
            continue;
        const TextBlock *block = page.block(laid.blockID);
        if (!block)
            continue;
        const std::string *text = block->text.get(lang);
        if (text && !text->empty())
            return true;
    }
    return false;
}

std::vector<std::string> overflowingPages(const Book &book, LayoutEngine &engine,
                                          std::string_view lang, double size) {
    std::vector<std::string> over;
    for (const Page &page : book.orderedPages()) {
        if (std::find(over.begin(), over.end(), page.id) != over.end())
            continue; // named twice in the reading order: listed once
        if (overflows(page, engine.layout(page, lang, size), lang))
            over.push_back(page.id);
    }
    return over;
}

Result fit(const Book &book, const std::optional<std::filesystem::path> &root,
           std::string_view lang) {
    Fonts::registerBundled();
    LayoutEngine engine(book, root);
    auto overflowing = [&](double size) { return overflowingPages(book, engine, lang, size); };
    return search(book.style.size, book.style.minSize, lang, overflowing);
}

} // namespace plumet::Fitter
