#pragma once

#include "Layout/LayoutEngine.hpp"
#include "Model/Book.hpp"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Finds the one text size of an edition: the largest size from the style's
// size down to its smallest size, in half points, at which every text of the
// edition fits its place. Only computes; the book is not changed.
namespace plumet::Fitter {

struct Result {
    std::string lang;
    double size = 0; // points
    // Pages still overflowing at `size`, in reading order; empty unless `size`
    // is the smallest size and texts do not fit even there.
    std::vector<std::string> stillOverflowing;

    bool operator==(const Result &) const = default;
};

// Lays the edition out with a new layout engine over the book and `root` (the
// book folder; without one no picture is found). Never throws.
Result fit(const Book &book, const std::optional<std::filesystem::path> &root,
           std::string_view lang);

// The ids of the pages that overflow at a size, in reading order, each once.
using OverflowTest = std::function<std::vector<std::string>(double size)>;

// Whether the page's layout leaves text of the edition over: an overflowing
// block layout counts when the page's first block of that id has text in the
// edition, spaces included; an empty or absent text (a place too small for
// nothing) does not.
bool overflows(const Page &page, const PageLayout &layout, std::string_view lang);

// The inner test over a layout engine: every ordered page laid out for the
// edition at `size`; a page counts once one of its overflowing blocks has text
// in the edition.
std::vector<std::string> overflowingPages(const Book &book, LayoutEngine &engine,
                                          std::string_view lang, double size);

// The sizes tried, largest first: styleSize − 0.5 × k while not below
// minSize, each computed from styleSize itself, then minSize when the list
// does not already end there. Values are computed on demand, so a far-apart
// pair of sizes costs nothing.
struct Candidates {
    double styleSize = 0;
    double minSize = 0;
    std::size_t count = 0;

    Candidates(double styleSize, double minSize);
    double at(std::size_t position) const;
};

// The search over `overflowing`: the style size when it fits, else the
// smallest size with the pages over there when even that does not fit, else
// the largest candidate that fits by binary search. Sizes that are not finite
// or not positive (they come from a file) count as the defaults 18 and 14.
Result search(double styleSize, double minSize, std::string_view lang,
              const OverflowTest &overflowing);

} // namespace plumet::Fitter
