/*
 * Checks BookDiff, which compares two books and reports each difference as a Change (page, what,
 * before, after); it also checks its word-level diff `words` and its block-place text `zoneText`.
 * Most tests are tables: each case edits a fresh copy of `sampleBook()` and compares
 * `changes(sampleBook(), edited)` with the expected list in order. The `PrintTo` overloads let
 * gtest show readable values when a case fails.
 */
#include "History/BookDiff.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

namespace plumet {

// gtest finds this through the namespace of Change. An absent side prints as "-" or "<absent>", so
// a missing value never looks like an empty string.
static void PrintTo(const Change &change, std::ostream *out) {
    *out << "{" << change.page.value_or("-") << " | " << change.what << " | "
         << change.before.value_or("<absent>") << " | " << change.after.value_or("<absent>") << "}";
}

namespace BookDiff {
// Placed in the BookDiff namespace so that gtest's lookup finds it for BookDiff::Word.
static void PrintTo(const Word &word, std::ostream *out) {
    *out << "(" << word.word << ", " << word.op << ")";
}
} // namespace BookDiff

namespace {

using std::nullopt;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Builds an expected Change. Its id is left empty, while the changes it is compared with carry
// real ids.
Change change(std::optional<std::string> page, std::string what,
              std::optional<std::string> before = nullopt,
              std::optional<std::string> after = nullopt) {
    return Change{"", std::move(page), std::move(what), std::move(before), std::move(after)};
}

// One block, "b1", fits automatically at x 10%, y 65%, size 80% × 30%; that is the "auto at 10%,
// 65% size 80% × 30%" text the page cases expect. The French text is the English one with " (fr)"
// added, so the two editions always differ.
Page page(const std::string &id, const std::string &text) {
    Page p{.id = id, .pageTemplate = Template::bottom, .image = "images/" + id + ".png"};
    TextBlock block{.id = "b1", .fit = Fit::automatic, .zone = NRect{0.1, 0.65, 0.8, 0.3}};
    block.text.emplace("en", text);
    block.text.emplace("fr", text + " (fr)");
    p.blocks.push_back(block);
    return p;
}

// Three pages in order p01, p02, p03, in English and French.
Book sampleBook() {
    Book book;
    book.title.emplace("en", "Fox");
    book.languages = {"en", "fr"};
    for (const auto *id : {"p01", "p02", "p03"}) {
        book.order.push_back(id);
        book.pages.emplace(id, page(id, std::string("Text of ") + id));
    }
    book.characters.push_back(CharacterSpec{.id = "fox", .names = {}, .look = "red fur"});
    book.characters.push_back(CharacterSpec{.id = "owl", .names = {}, .look = "grey"});
    return book;
}

TEST(BookDiff, EqualBooksHaveNoChanges) {
    EXPECT_THAT(BookDiff::changes(sampleBook(), sampleBook()), IsEmpty());
}

TEST(BookDiff, BookWideChanges) {
    struct Case {
        const char *name;
        std::function<void(Book &)> edit;
        std::vector<Change> expected;
    };
    // The expected values show what an untouched sample book reports: style "Andika 18.0 pt,
    // center", empty sizes "[:]", page size `TrimSize::all()[0]` and an empty art style. A colour
    // change alone gives equal before and after texts, because the colour is not part of that
    // text.
    const std::vector<Case> cases = {
        {"title added for a new edition",
         [](Book &b) { b.title.emplace("fr", "Renard"); },
         {change(nullopt, "Title (fr)", nullopt, "Renard")}},
        {"title removed",
         [](Book &b) { b.title.clear(); },
         {change(nullopt, "Title (en)", "Fox", nullopt)}},
        {"only the text colour: same text on both sides",
         [](Book &b) { b.style.color = "#000000"; },
         {change(nullopt, "Book style", "Andika 18.0 pt, center", "Andika 18.0 pt, center")}},
        {"font, size and alignment",
         [](Book &b) {
             b.style.font = "Pangolin";
             b.style.size = 16.5;
             b.style.align = Align::left;
         },
         {change(nullopt, "Book style", "Andika 18.0 pt, center", "Pangolin 16.5 pt, left")}},
        {"text sizes",
         [](Book &b) {
             // Sizes print with at least one decimal: 17 becomes "17.0", while 15.25 stays as it
             // is.
             b.sizes.emplace("en", 17);
             b.sizes.emplace("fr", 15.25);
         },
         {change(nullopt, "Text size per edition", "[:]", "[\"en\": 17.0, \"fr\": 15.25]")}},
        {"page size",
         [](Book &b) { b.trim = TrimSize::all()[1]; },
         {change(nullopt, "Page size", TrimSize::all()[0].name, TrimSize::all()[1].name)}},
        {"editions reordered",
         [](Book &b) {
             // Editions are listed joined by ", " in their order, so a reorder alone counts as a
             // change.
             b.languages = {"fr", "en", "xh"};
         },
         {change(nullopt, "Editions", "en, fr", "fr, en, xh")}},
        {"character look changed and one added",
         [](Book &b) {
             b.characters[0].look = "orange fur";
             // The expected list puts bee before fox, although fox comes first in the book. A pure
             // reorder (next case) reports nothing, which is consistent with characters being
             // matched by id.
             b.characters.push_back(CharacterSpec{.id = "bee", .names = {}, .look = "stripes"});
         },
         {change(nullopt, "Character bee", nullopt, "stripes"),
          change(nullopt, "Character fox", "red fur", "orange fur")}},
        {"characters only reordered",
         [](Book &b) { std::swap(b.characters[0], b.characters[1]); },
         {}},
        {"character removed",
         [](Book &b) { b.characters.pop_back(); },
         {change(nullopt, "Character owl", "grey", nullopt)}},
        {"art style",
         [](Book &b) { b.artStyle = "watercolour"; },
         {change(nullopt, "Art style", "", "watercolour")}},
        {"cover and spread sides are not compared",
         [](Book &b) {
             // None of these edits appears in the result: the expected list is empty.
             b.cover.front = "images/cover.png";
             b.pages.get("p02")->spread = SpreadSide::left;
             b.pages.get("p02")->spreadSuggested = true;
         },
         {}},
    };
    // Each case starts from a fresh sample book, so edits never carry over from one case to the
    // next.
    for (const auto &c : cases) {
        Book after = sampleBook();
        c.edit(after);
        EXPECT_EQ(BookDiff::changes(sampleBook(), after), c.expected) << c.name;
    }
}

TEST(BookDiff, PageChanges) {
    struct Case {
        const char *name;
        std::function<void(Book &)> edit;
        std::vector<Change> expected;
    };
    const std::vector<Case> cases = {
        {"page appended",
         [](Book &b) {
             // Pages are numbered by their 1-based place in the new order: p04 is "New page 4",
             // and p00 inserted at the front is "New page 1".
             b.order.push_back("p04");
             b.pages.emplace("p04", page("p04", "The end"));
         },
         {change("p04", "New page 4", nullopt, "The end")}},
        {"new page without blocks",
         [](Book &b) {
             b.order.insert(b.order.begin(), "p00");
             b.pages.emplace("p00", Page{.id = "p00"});
         },
         {change("p00", "New page 1")}},
        {"two pages swapped",
         [](Book &b) { std::swap(b.order[0], b.order[1]); },
         {change(nullopt, "Page order")}},
        {"page deleted from the middle",
         [](Book &b) {
             // A deleted page keeps the number it had in the old order: p02 was second.
             b.order.erase(b.order.begin() + 1);
             b.pages.erase("p02");
         },
         {change("p02", "Page 2 deleted")}},
        {"block moved on the third page",
         [](Book &b) {
             // Only y moves here, from 65% to 5%, and the place text shows exactly that.
             b.pages.get("p03")->blocks[0].zone = NRect{0.1, 0.05, 0.8, 0.3};
         },
         {change("p03", "Page 3: text place", "auto at 10%, 65% size 80% \u00d7 30%",
                 "auto at 10%, 5% size 80% \u00d7 30%")}},
        {"block removed",
         [](Book &b) { b.pages.get("p01")->blocks.clear(); },
         {change("p01", "Page 1: text place", "auto at 10%, 65% size 80% \u00d7 30%", nullopt),
          change("p01", "Page 1: text (en)", "Text of p01", nullopt),
          change("p01", "Page 1: text (fr)", "Text of p01 (fr)", nullopt)}},
        {"fit changed and one text edited",
         [](Book &b) {
             b.pages.get("p02")->blocks[0].fit = Fit::box;
             b.pages.get("p02")->blocks[0].text["fr"] = "Autre";
         },
         {change("p02", "Page 2: text place", "auto at 10%, 65% size 80% \u00d7 30%",
                 "box at 10%, 65% size 80% \u00d7 30%"),
          change("p02", "Page 2: text (fr)", "Text of p02 (fr)", "Autre")}},
        {"layout, picture and description, numbered in the new order",
         [](Book &b) {
             // Once p01 is gone, p03 is numbered "Page 2". Its deletion and changes come in this
             // order: layout, picture, picture description.
             b.order.erase(b.order.begin());
             b.pages.erase("p01");
             auto *p = b.pages.get("p03");
             p->pageTemplate = Template::cloud;
             p->image = nullopt;
             p->picture = "A fox";
         },
         {change("p01", "Page 1 deleted"),
          change("p03", "Page 2: layout", "Text at the bottom", "Text in a cloud"),
          change("p03", "Page 2: picture", "images/p03.png", nullopt),
          change("p03", "Page 2: picture description", "", "A fox")}},
        {"a per-edition picture alone shows two equal values",
         [](Book &b) { b.pages.get("p01")->images.emplace("fr", "images/p01-fr.png"); },
         {change("p01", "Page 1: picture", "images/p01.png", "images/p01.png")}},
        {"blocks only reordered",
         [](Book &b) {
             auto *p = b.pages.get("p01");
             // A default block gives a zero zone with automatic fit. Having no text, it reports
             // only its place.
             p->blocks.push_back(TextBlock{.id = "b0"});
         },
         {change("p01", "Page 1: text place", nullopt, "auto at 0%, 0% size 0% \u00d7 0%")}},
    };
    for (const auto &c : cases) {
        Book after = sampleBook();
        c.edit(after);
        EXPECT_EQ(BookDiff::changes(sampleBook(), after), c.expected) << c.name;
    }
}

TEST(BookDiff, ComparesAccentsUnderCanonicalEquivalence) {
    Book before = sampleBook();
    before.pages.get("p01")->blocks[0].text["en"] = "caf\u00e9";
    Book after = before;
    after.pages.get("p01")->blocks[0].text["en"] = "cafe\u0301";
    EXPECT_THAT(BookDiff::changes(before, after), IsEmpty());
    EXPECT_THAT(BookDiff::words("un caf\u00e9", "un cafe\u0301"),
                ElementsAre(BookDiff::Word{"un", 0}, BookDiff::Word{"caf\u00e9", 0}));
}

TEST(BookDiff, ZoneTextRoundsHalvesToEven) {
    TextBlock block{.id = "b", .fit = Fit::bubble, .zone = NRect{0.125, 0.375, 0.5, 0.045}};
    // Halves round to even: 0.125 gives 12.5 and then 12; 0.375 gives 37.5 and then 38; 0.045
    // gives 4.5 and then 4.
    EXPECT_EQ(BookDiff::zoneText(block), "bubble at 12%, 38% size 50% \u00d7 4%");
}

TEST(BookDiff, EveryChangeGetsItsOwnID) {
    Book after = sampleBook();
    after.artStyle = "ink";
    after.title.emplace("fr", "Renard");
    auto changes = BookDiff::changes(sampleBook(), after);
    ASSERT_EQ(changes.size(), 2u);
    // Each id is 36 characters long, and no two changes share one.
    EXPECT_EQ(changes[0].id.size(), 36u);
    EXPECT_NE(changes[0].id, changes[1].id);
}

using W = BookDiff::Word;

TEST(BookDiff, WordDiff) {
    struct Case {
        const char *oldText;
        const char *newText;
        std::vector<W> expected;
    };
    // In these cases op 0 means kept, 1 added and -1 removed. Words are split at single spaces
    // only: "a  b" holds an empty word, and "one\ntwo" is one word. When a word is replaced, the
    // added word is listed before the removed one.
    const std::vector<Case> cases = {
        {"the red fox", "the red fox", {W{"the", 0}, W{"red", 0}, W{"fox", 0}}},
        {"the red fox", "the blue fox", {W{"the", 0}, W{"blue", 1}, W{"red", -1}, W{"fox", 0}}},
        {"", "x", {W{"x", 1}, W{"", -1}}},
        {"a  b", "a b", {W{"a", 0}, W{"", -1}, W{"b", 0}}},
        {" lead", "lead ", {W{"lead", 1}, W{"", 0}, W{"lead", -1}}}, // a tie adds first
        {"one\ntwo three",
         "one two three",
         {W{"one", 1}, W{"two", 1}, W{"one\ntwo", -1}, W{"three", 0}}},
        {"a b c", "c", {W{"a", -1}, W{"b", -1}, W{"c", 0}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BookDiff::words(c.oldText, c.newText), c.expected) << c.oldText;
}

static std::string manyWords(std::size_t count, const std::string &word) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += (i ? " " : "") + word + std::to_string(i % 7);
    return text;
}

TEST(BookDiff, WordDiffGivesUpBeyondTheLimit) {
    auto old401 = manyWords(401, "w");
    auto new1000 = manyWords(1000, "w");
    // 401 × 1000 = 401000 word pairs is past the limit. The whole old text then comes back as one
    // removed entry and the whole new text as one added entry.
    EXPECT_THAT(BookDiff::words(old401, new1000), ElementsAre(W{old401, -1}, W{new1000, 1}));

    auto old400 = manyWords(400, "w");
    auto diff = BookDiff::words(old400, new1000);
    ASSERT_GT(diff.size(), 2u) << "at exactly 400000 pairs the diff is still made";
    std::string rebuiltOld;
    std::string rebuiltNew;
    // Entries with op ≤ 0 rebuild the old text and entries with op ≥ 0 rebuild the new one, joined
    // with single spaces as `manyWords` joins them.
    for (const auto &[word, op] : diff) {
        if (op <= 0)
            rebuiltOld += (rebuiltOld.empty() ? "" : " ") + word;
        if (op >= 0)
            rebuiltNew += (rebuiltNew.empty() ? "" : " ") + word;
    }
    EXPECT_EQ(rebuiltOld, old400);
    EXPECT_EQ(rebuiltNew, new1000);
    // All 400 old words are kept, because `manyWords(400)` is the start of `manyWords(1000)`.
    EXPECT_EQ(std::count_if(diff.begin(), diff.end(), [](const W &w) { return w.op == 0; }), 400);
}

} // namespace
} // namespace plumet
