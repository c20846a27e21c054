#pragma once

#include "Commands/CommandRunner.hpp"
#include "Layout/PageLayout.hpp"

#include <functional>
#include <optional>
#include <string_view>

// The automatic fixes of an edition: room for every text that overflows (a
// larger cloud where the template allows it, else a split), then two-page
// pictures moved back onto facing pages. They take the page layout and the
// split as functions so that the walk over the book can be followed on its
// own; `CommandRunner::autofix` and `fixSpreadSides` pass the layout engine's.
namespace plumet::AutoFix {

// Lays out a page of the given book in an edition at the edition's own size.
using LayoutPage =
    std::function<PageLayout(const Book &book, const Page &page, std::string_view lang)>;

// Splits a page's block in the runner's edition (throws CommandError when it
// cannot).
using SplitPage = std::function<void(CommandRunner &runner, const Page &page,
                                     std::optional<std::string_view> blockID)>;

// Gives every overflowing text room, page by page in reading order, at most
// 200 steps. A failed split becomes a log line; nothing throws.
void autofix(CommandRunner &runner, std::string_view lang, const LayoutPage &layoutPage,
             const SplitPage &splitPage);

// Splits a text page before every two-page picture that starts on a
// right-hand page, at most 10 times. Nothing throws.
void fixSpreadSides(CommandRunner &runner, std::string_view lang, const SplitPage &splitPage);

} // namespace plumet::AutoFix
