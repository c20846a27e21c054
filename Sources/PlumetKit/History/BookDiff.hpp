#pragma once

#include "History/Change.hpp"
#include "Model/Book.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plumet {

// Compares two states of a book: a list of changes an author understands,
// and a word-by-word comparison of two texts.
namespace BookDiff {

// The differences from the older book to the newer one, whole-book changes
// first (titles, style, sizes, page size, editions, characters, art style),
// then deleted, new and reordered pages, then page by page in the new order.
// The cover and a page's two-page side are not compared.
std::vector<Change> changes(const Book &from, const Book &to);

// One word of a word diff: 0 in both texts, -1 only in the old, +1 only in
// the new one.
struct Word {
    std::string word;
    int op = 0;

    bool operator==(const Word &) const = default;
};

// The word diff of two texts split at blanks (U+0020 only, empty words kept).
// Beyond 400000 word pairs it gives up and returns the whole old text (-1)
// and the whole new text (+1). On a tie the added word comes first.
std::vector<Word> words(std::string_view oldText, std::string_view newText);

// A block's place as text, such as "auto at 10%, 65% size 80% × 30%".
std::string zoneText(const TextBlock &block);

// The text of the page's first block in that language; absent when the page
// has no blocks or that block has no text in it.
std::optional<std::string> firstText(const Page &page, std::string_view lang);

// The largest number of word pairs that `words` still compares.
inline constexpr std::size_t wordDiffLimit = 400000;

} // namespace BookDiff

} // namespace plumet
