#pragma once

#include "Commands/CommandRunner.hpp"
#include "Layout/BlockLayout.hpp"

#include <cstddef>
#include <optional>
#include <string_view>

// The steps of splitting one text block of a page across two pages, around
// the layout that says where its text stops fitting. `CommandRunner::split`
// runs them in order; they are apart so that each can be followed (and
// tried) on its own.
namespace plumet::PageSplit {

// The block to split: the first one with `blockID` when there is one, else
// the page's first block. Throws CommandError when the page has no block, or
// when the block has no text in the runner's edition.
std::size_t chooseBlock(const CommandRunner &runner, const Page &page,
                        std::optional<std::string_view> blockID);

// Keeps on `page` the part of the block's text that the layout `laid` placed
// (or a balanced half when only a little overflows or nothing does) and moves
// the rest, in every edition at the same proportion, to the facing page of a
// two-page picture or to a new page right after the page. Throws CommandError
// before changing anything when the text cannot be cut.
void apply(CommandRunner &runner, const Page &page, std::size_t blockIndex,
           const BlockLayout &laid);

} // namespace plumet::PageSplit
