/*
 * Builds the author-facing list of differences between two states of a book, plus a word-level
 * diff of two texts. `changes` records whole-book differences first, then deleted and new pages,
 * any reordering, and finally each shared page through `comparePage` and `compareBlocks`. Keys
 * from both sides are merged into a `TextSet` ordered by `Unicode::CanonicalLess`, so titles,
 * characters, blocks and languages are visited in a fixed order, and keys the comparator treats as
 * equal are visited once. `words` fills a longest-common-subsequence table over canonical word
 * forms and walks it forward to mark each word as kept, removed or added.
 */
#include "History/BookDiff.hpp"

#include "Base/Numbers.hpp"
#include "Base/Unicode.hpp"
#include "Model/PageNumbers.hpp"
#include "Platform/Hash.hpp"

#include <set>

namespace plumet {

using TextSet = std::set<std::string, Unicode::CanonicalLess>;

using Numbers::shortest;

// Font, then the size as `Numbers::shortest` writes it with " pt", then the alignment's name after
// a comma.
static std::string styleText(const BookStyle &style) {
    return style.font + " " + shortest(style.size) + " pt, " + std::string(toString(style.align));
}

// An empty map is written "[:]", so it still reads as a map. Entries come in the map's own order,
// each as a quoted language, a colon and the size.
static std::string sizeMapText(const TextKeyedMap<double> &sizes) {
    if (sizes.empty())
        return "[:]";
    std::string text = "[";
    for (const auto &[lang, size] : sizes) {
        // Anything longer than the opening "[" means an entry is already written, so every entry
        // except the first gets a separator.
        if (text.size() > 1)
            text += ", ";
        text += "\"" + lang + "\": " + shortest(size);
    }
    return text + "]";
}

static std::string joined(const std::vector<std::string> &parts, std::string_view separator) {
    std::string text;
    for (const auto &part : parts) {
        if (!text.empty())
            text += separator;
        text += part;
    }
    return text;
}

// Copies the value out, so the result does not depend on the map staying alive, and a missing key
// is distinguishable from an empty value.
static std::optional<std::string> valueIn(const TextMap &map, std::string_view key) {
    if (const auto *value = map.get(key))
        return *value;
    return std::nullopt;
}

// A page id that `PageNumbers` cannot number is shown as page "0" rather than failing.
static std::string pageNumber(const PageNumbers &numbers, const std::string &id) {
    return std::to_string(numbers.number(id).value_or(0));
}

// Each change gets a fresh random UUID, so diffing the same two books twice gives the same changes
// under different ids.
static Change makeChange(std::optional<std::string> page, std::string what,
                         std::optional<std::string> before, std::optional<std::string> after) {
    return Change{Hash::randomUUID(), std::move(page), std::move(what), std::move(before),
                  std::move(after)};
}

std::string BookDiff::zoneText(const TextBlock &block) {
    // Zone values are shares of the page: 0.1 becomes 10 with no decimals, giving "10%".
    auto percent = [](double share) { return Numbers::fixed(share * 100, 0) + "%"; };
    return std::string(toString(block.fit)) + " at " + percent(block.zone.x) + ", " +
           percent(block.zone.y) + " size " + percent(block.zone.w) + " \u00d7 " +
           percent(block.zone.h);
}

std::optional<std::string> BookDiff::firstText(const Page &page, std::string_view lang) {
    if (page.blocks.empty())
        return std::nullopt;
    return valueIn(page.blocks.front().text, lang);
}

static void compareTitles(const Book &from, const Book &to, std::vector<Change> &changes) {
    if (from.title == to.title)
        return;
    // The languages of both titles are merged, so a language added or dropped is reported with its
    // other side absent.
    TextSet langs;
    for (const auto &[lang, title] : from.title)
        langs.insert(lang);
    for (const auto &[lang, title] : to.title)
        langs.insert(lang);
    for (const auto &lang : langs) {
        auto before = valueIn(from.title, lang);
        auto after = valueIn(to.title, lang);
        if (!sameText(before, after))
            changes.push_back(makeChange(std::nullopt, "Title (" + lang + ")", before, after));
    }
}

static void compareCharacters(const Book &from, const Book &to, std::vector<Change> &changes) {
    if (from.characters == to.characters)
        return;
    // Returns the first character with that id; any later character with the same id is never
    // compared.
    auto first = [](const Book &book, const std::string &id) -> const CharacterSpec * {
        for (const auto &character : book.characters) {
            if (sameText(character.id, id))
                return &character;
        }
        return nullptr;
    };
    TextSet ids;
    for (const auto &character : from.characters)
        ids.insert(character.id);
    for (const auto &character : to.characters)
        ids.insert(character.id);
    for (const auto &id : ids) {
        const auto *before = first(from, id);
        const auto *after = first(to, id);
        // A missing side, different names or a different look all count as a change. Only the look
        // is reported, so a change of names alone shows equal before and after values.
        bool differs = !before || !after || !(before->names == after->names) ||
                       !sameText(before->look, after->look);
        if (!differs)
            continue;
        changes.push_back(makeChange(std::nullopt, "Character " + id,
                                     before ? std::optional(before->look) : std::nullopt,
                                     after ? std::optional(after->look) : std::nullopt));
    }
}

// The ids of the order that name a page of `other`, each once.
static std::vector<std::string> orderWithin(const Book &book, const Book &other) {
    std::vector<std::string> ids;
    for (const auto &id : book.order) {
        // Keeps only ids whose page exists in both books, so deleted and new pages are not also
        // reported as reordering.
        if (other.pages.get(id) && book.pages.get(id))
            ids.push_back(id);
    }
    return ids;
}

static std::vector<std::string> unique(const std::vector<std::string> &ids) {
    TextSet seen;
    std::vector<std::string> kept;
    for (const auto &id : ids) {
        // `insert(...).second` is true only the first time an id is seen; the first occurrence is
        // kept and the order is preserved.
        if (seen.insert(id).second)
            kept.push_back(id);
    }
    return kept;
}

static void compareBlocks(const Page &before, const Page &after, const std::string &prefix,
                          const std::string &pageID, std::vector<Change> &changes) {
    // Block ids from both pages are merged. A block on one side only reports its place and every
    // one of its texts with the other side absent.
    TextSet blockIDs;
    for (const auto &block : before.blocks)
        blockIDs.insert(block.id);
    for (const auto &block : after.blocks)
        blockIDs.insert(block.id);
    for (const auto &blockID : blockIDs) {
        const auto *oldBlock = before.block(blockID);
        const auto *newBlock = after.block(blockID);
        // The zone is compared exactly with `!=` on each coordinate, with no tolerance.
        bool placeDiffers =
            !oldBlock || !newBlock || oldBlock->fit != newBlock->fit ||
            oldBlock->zone.x != newBlock->zone.x || oldBlock->zone.y != newBlock->zone.y ||
            oldBlock->zone.w != newBlock->zone.w || oldBlock->zone.h != newBlock->zone.h;
        if (placeDiffers) {
            changes.push_back(
                makeChange(pageID, prefix + "text place",
                           oldBlock ? std::optional(BookDiff::zoneText(*oldBlock)) : std::nullopt,
                           newBlock ? std::optional(BookDiff::zoneText(*newBlock)) : std::nullopt));
        }
        TextSet langs;
        if (oldBlock) {
            for (const auto &[lang, text] : oldBlock->text)
                langs.insert(lang);
        }
        if (newBlock) {
            for (const auto &[lang, text] : newBlock->text)
                langs.insert(lang);
        }
        for (const auto &lang : langs) {
            auto oldText = oldBlock ? valueIn(oldBlock->text, lang) : std::nullopt;
            auto newText = newBlock ? valueIn(newBlock->text, lang) : std::nullopt;
            if (!sameText(oldText, newText)) {
                changes.push_back(
                    makeChange(pageID, prefix + "text (" + lang + ")", oldText, newText));
            }
        }
    }
}

static void comparePage(const Page &before, const Page &after, const std::string &number,
                        std::vector<Change> &changes) {
    if (before == after)
        return;
    // The page's id is taken from the newer page, falling back to the older one when the newer id
    // is empty.
    const std::string &id = after.id.empty() ? before.id : after.id;
    std::string prefix = "Page " + number + ": ";
    if (before.pageTemplate != after.pageTemplate) {
        changes.push_back(makeChange(id, prefix + "layout", std::string(title(before.pageTemplate)),
                                     std::string(title(after.pageTemplate))));
    }
    // A change in the `images` list alone is reported under the single `image` values, which may
    // then read the same before and after.
    if (!sameText(before.image, after.image) || !(before.images == after.images))
        changes.push_back(makeChange(id, prefix + "picture", before.image, after.image));
    if (!sameText(before.picture, after.picture)) {
        changes.push_back(
            makeChange(id, prefix + "picture description", before.picture, after.picture));
    }
    compareBlocks(before, after, prefix, id, changes);
}

std::vector<Change> BookDiff::changes(const Book &from, const Book &to) {
    std::vector<Change> changes;
    compareTitles(from, to, changes);
    if (!(from.style == to.style))
        changes.push_back(
            makeChange(std::nullopt, "Book style", styleText(from.style), styleText(to.style)));
    if (!(from.sizes == to.sizes)) {
        changes.push_back(makeChange(std::nullopt, "Text size per edition", sizeMapText(from.sizes),
                                     sizeMapText(to.sizes)));
    }
    if (!(from.trim == to.trim))
        changes.push_back(makeChange(std::nullopt, "Page size", from.trim.name, to.trim.name));
    if (!sameText(from.languages, to.languages)) {
        changes.push_back(makeChange(std::nullopt, "Editions", joined(from.languages, ", "),
                                     joined(to.languages, ", ")));
    }
    compareCharacters(from, to, changes);
    if (!sameText(from.artStyle, to.artStyle))
        changes.push_back(makeChange(std::nullopt, "Art style", from.artStyle, to.artStyle));

    // Every page of a long book may be new or deleted: each one's number is
    // looked up, not searched for in the order.
    PageNumbers fromNumbers(from.order);
    PageNumbers toNumbers(to.order);
    // Deleted pages are numbered by their place in the old order. Duplicate ids in that order are
    // reported once.
    for (const auto &id : unique(from.order)) {
        if (!to.pages.get(id))
            changes.push_back(makeChange(id, "Page " + pageNumber(fromNumbers, id) + " deleted",
                                         std::nullopt, std::nullopt));
    }
    for (const auto &id : unique(to.order)) {
        const auto *page = to.pages.get(id);
        // Skips ids without a page in the new book and pages the old book already had; a new page
        // shows its first block's text in the main language.
        if (!page || from.pages.get(id))
            continue;
        changes.push_back(makeChange(id, "New page " + pageNumber(toNumbers, id), std::nullopt,
                                     firstText(*page, to.mainLanguage())));
    }
    // Both orders are reduced to the pages the two books share. Any difference gives one "Page
    // order" change that carries no values.
    auto kept = orderWithin(to, from);
    if (!sameText(orderWithin(from, to), kept))
        changes.push_back(makeChange(std::nullopt, "Page order", std::nullopt, std::nullopt));
    // Shared pages are compared in the new order and numbered by the new book.
    for (const auto &id : unique(kept))
        comparePage(*from.pages.get(id), *to.pages.get(id), pageNumber(toNumbers, id), changes);
    return changes;
}

// Splits only at U+0020 and keeps empty words: "a  b" gives "a", "", "b", and "" gives one empty
// word. The views point into `text`, which must outlive them.
static std::vector<std::string_view> splitAtBlanks(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t start = 0;
    while (true) {
        auto blank = text.find(' ', start);
        if (blank == std::string_view::npos) {
            words.push_back(text.substr(start));
            return words;
        }
        words.push_back(text.substr(start, blank - start));
        start = blank + 1;
    }
}

// Words compare under canonical equivalence: each is brought to one form once,
// so the table is filled with plain byte comparisons.
static std::vector<std::string> comparable(const std::vector<std::string_view> &words) {
    std::vector<std::string> forms;
    forms.reserve(words.size());
    for (auto word : words)
        forms.push_back(Unicode::nfc(word));
    return forms;
}

std::vector<BookDiff::Word> BookDiff::words(std::string_view oldText, std::string_view newText) {
    auto a = splitAtBlanks(oldText);
    auto b = splitAtBlanks(newText);
    const std::size_t n = a.size();
    const std::size_t m = b.size();
    // Splitting always yields at least one word per side, so n·m ≥ 1. For example, 700 × 600 =
    // 420000 pairs exceeds 400000 and returns the two whole texts.
    if (n * m > wordDiffLimit)
        return {Word{std::string(oldText), -1}, Word{std::string(newText), +1}};

    auto formsA = comparable(a);
    auto formsB = comparable(b);
    // lcs[i][j]: the longest common word sequence of a from i and b from j.
    const std::size_t width = m + 1;
    // An (n+1)×(m+1) table stored row by row. The extra row and column stay 0 and serve as the
    // empty-suffix base case.
    std::vector<std::uint32_t> lcs((n + 1) * width, 0);
    auto at = [&](std::size_t i, std::size_t j) -> std::uint32_t & { return lcs[i * width + j]; };
    // Filling runs from the last word backwards, because each cell reads the cells below it and to
    // its right.
    for (std::size_t i = n; i-- > 0;) {
        for (std::size_t j = m; j-- > 0;) {
            at(i, j) = formsA[i] == formsB[j] ? at(i + 1, j + 1) + 1
                                              : std::max(at(i + 1, j), at(i, j + 1));
        }
    }

    std::vector<Word> result;
    result.reserve(n + m);
    std::size_t i = 0;
    std::size_t j = 0;
    // Equal forms emit the old spelling as kept. Otherwise the added word goes first whenever
    // skipping it keeps a common sequence at least as long. For example, "a b" against "a c": "a"
    // is kept, at(1,2)=0 ≥ at(2,1)=0 emits "c" as +1, and then "b" is emitted as -1.
    while (i < n || j < m) {
        if (i == n) {
            result.push_back(Word{std::string(b[j++]), +1});
        } else if (j == m) {
            result.push_back(Word{std::string(a[i++]), -1});
        } else if (formsA[i] == formsB[j]) {
            result.push_back(Word{std::string(a[i]), 0});
            ++i;
            ++j;
        } else if (at(i, j + 1) >= at(i + 1, j)) {
            result.push_back(Word{std::string(b[j++]), +1});
        } else {
            result.push_back(Word{std::string(a[i++]), -1});
        }
    }
    return result;
}

} // namespace plumet
