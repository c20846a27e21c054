/*
 * Checks AutoFix::autofix and AutoFix::fixSpreadSides against FakeLayout, which measures text by
 * counting characters instead of setting type, so every expected split or grown cloud follows from
 * simple sums. Each test builds a small English-French book with textPage and bookOf and runs one
 * fix through a CommandRunner. It then checks the runner's book, its log, its touched pages and
 * its current edition. Split functions written inside the tests count their calls, throw, or
 * change nothing, so the step limits and the failure paths can be reached.
 */
#include "Base/Unicode.hpp"
#include "Commands/AutoFix.hpp"
#include "Commands/PageSplit.hpp"
#include "Layout/TextUnits.hpp"
#include "Model/CommandError.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace plumet {
namespace {

// A stand-in for the layout engine that the walk over the book can be checked
// against: a block holds as many characters as a hundred times its height (a
// line counting its characters and its break), and the subject lies under a
// grown cloud by the page's entry in `overlap`.
struct FakeLayout {
    // Keyed by page id. Every block on a page reports the same subjectOverlap, and a page without
    // an entry reports 0. The tests use 0.06 to block the grown cloud and 0.059 to allow it.
    std::map<std::string, double> overlap;

    // Height times 100, truncated toward zero: bottomZone's height 0.31 gives 31 characters.
    static int capacity(const TextBlock &block) { return static_cast<int>(block.zone.h * 100); }

    // Fits whole units from the front, each costing its grapheme count plus one for its break. The
    // first unit that takes the running total past the capacity ends the fitted part, and it goes
    // to the overflow with everything after it. Example in bottomZone (31): the first line25 costs
    // 26 and fits, and a second line25 brings the total to 52 and overflows. So fittedText is one
    // line25 and overflowText is the other.
    static BlockLayout layoutBlock(const TextBlock &block, const std::string &text) {
        std::vector<TextUnit> units = TextUnits::parse(text);
        std::size_t fitting = 0;
        long long used = 0;
        for (; fitting < units.size(); ++fitting) {
            used += static_cast<long long>(Unicode::graphemeCount(units[fitting].text)) + 1;
            // The test is strictly greater, so a unit that fills the capacity exactly still fits:
            // 30 graphemes plus the break make 31.
            if (used > capacity(block))
                break;
        }
        BlockLayout laid;
        laid.blockID = block.id;
        // Overflow is set only when some unit was left out of the fitted part.
        laid.overflow = fitting < units.size();
        laid.fittedText = TextUnits::join({units.begin(), units.begin() + fitting});
        laid.overflowText = TextUnits::join({units.begin() + fitting, units.end()});
        return laid;
    }

    // The returned function reads this FakeLayout's overlap map, so the object must outlive every
    // call. A temporary such as FakeLayout{} lasts to the end of the full expression, which covers
    // the autofix call it is passed to.
    AutoFix::LayoutPage pages() const {
        return [this](const Book &, const Page &page, std::string_view lang) {
            PageLayout laid{.pageID = page.id, .lang = std::string(lang)};
            for (const TextBlock &block : page.blocks) {
                // A block without text in the asked language is measured as empty text.
                const std::string *text = block.text.get(lang);
                laid.blocks.push_back(layoutBlock(block, text ? *text : ""));
                auto subject = overlap.find(page.id);
                laid.blocks.back().subjectOverlap = subject == overlap.end() ? 0 : subject->second;
            }
            return laid;
        };
    }

    // Picks the block with PageSplit::chooseBlock and measures it with layoutBlock's rule in the
    // runner's current language. PageSplit::apply then moves the overflow; the overlap map plays
    // no part here.
    static AutoFix::SplitPage split() {
        return [](CommandRunner &runner, const Page &page,
                  std::optional<std::string_view> blockID) {
            std::size_t index = PageSplit::chooseBlock(runner, page, blockID);
            const TextBlock &block = page.blocks[index];
            PageSplit::apply(runner, page, index, layoutBlock(block, *block.text.get(runner.lang)));
        };
    }
};

const NRect bottomZone{0.07, 0.63, 0.86, 0.31}; // holds 31 characters
// 25 graphemes, costing 26 with its break: one fits in bottomZone's 31, but two (52) do not.
const std::string line25 = "Twenty-five characters ok";

// Builds a one-block page whose block "text" sits in bottomZone and holds only English text, so
// the page's French edition is empty.
Page textPage(const char *id, Template pageTemplate, const std::string &text,
              Fit fit = Fit::automatic) {
    Page page{.id = id, .pageTemplate = pageTemplate};
    TextBlock block{.id = "text", .fit = fit, .zone = bottomZone};
    block.text.insert_or_assign("en", text);
    page.blocks.push_back(block);
    return page;
}

// The reading order follows the vector's order. Every book has English and French editions, so
// autofix's edition argument and the runner's starting edition can differ.
Book bookOf(std::vector<Page> pages) {
    Book book;
    book.languages = {"en", "fr"};
    for (Page &page : pages) {
        book.order.push_back(page.id);
        book.pages.insert_or_assign(page.id, page);
    }
    return book;
}

// Takes the first block's English text of each page in reading order, or "" for a page without
// blocks. It dereferences the English text, so every tested block must have one.
std::vector<std::string> textsInOrder(const Book &book) {
    std::vector<std::string> texts;
    for (const Page &page : book.orderedPages())
        texts.push_back(page.blocks.empty() ? "" : *page.blocks.front().text.get("en"));
    return texts;
}

// "Short." costs 7 and line25 costs 26, both within 31, so autofix has nothing to do and the
// runner stays on French.
TEST(AutoFix, LeavesABookWhereEverythingFitsAlone) {
    Book book = bookOf(
        {textPage("p01", Template::bottom, "Short."), textPage("p02", Template::cloud, line25)});
    CommandRunner runner(book, "", "fr");
    AutoFix::autofix(runner, "en", FakeLayout{}.pages(), FakeLayout::split());
    EXPECT_TRUE(runner.book == book);
    EXPECT_TRUE(runner.log.empty());
    EXPECT_TRUE(runner.touched.empty());
    EXPECT_EQ(runner.lang, "fr") << "the edition changes only with a split";
}

TEST(AutoFix, GrowsTheCloudWhenItClearsTheSubject) {
    // 40 characters: too many for the zone, few enough for the grown cloud.
    std::string text = "Forty characters of text, give or take.";
    // The text has 39 graphemes, so with its break it costs 40, over the zone's 31.
    Book book = bookOf({textPage("p01", Template::bottom, text)});
    CommandRunner runner(book, "");
    AutoFix::autofix(runner, "en", FakeLayout{}.pages(), FakeLayout::split());

    // Turns `book` into the expected result by hand: the block switches to bubble fit, and its
    // zone becomes the union of its old place and the bottom text area.
    TextBlock &block = book.pages.get("p01")->blocks[0];
    block.fit = Fit::bubble;
    // The old place joined with the bottom text area 0.05, 0.52, 0.90, 0.43.
    block.zone = NRect{0.05, 0.52, (0.05 + 0.90) - 0.05, (0.52 + 0.43) - 0.52}.clamped();
    EXPECT_TRUE(runner.book == book);
    EXPECT_EQ(runner.log, std::vector<std::string>{
                              "Page 1: the text did not fit in the picture's cloud — the app's "
                              "cloud makes room for it, away from the characters."});
    // Only the page whose cloud grew is marked touched.
    EXPECT_EQ(runner.touched.size(), 1u);
}

TEST(AutoFix, SplitsWhereNoCloudMayGrow) {
    // 42 characters: more than the zone holds, few enough for a grown cloud.
    const std::string first = "Twenty chars line 1.";
    const std::string second = "Twenty chars line 2.";
    // Each line costs 21, so the pair costs 42 against 31 while each line alone fits: a split
    // leaves one line per page.
    const std::string twoLines = first + "\n" + second;
    const struct {
        const char *name;
        Page page;
        double overlap;
    } cases[] = {
        {"the grown cloud would cover the subject", textPage("p01", Template::bottom, twoLines),
         0.06},
        {"the text is set in a box", textPage("p01", Template::top, twoLines, Fit::box), 0},
        {"a cloud page", textPage("p01", Template::cloud, twoLines), 0},
        {"a picture-only page", textPage("p01", Template::picture, twoLines), 0},
    };
    // Each case runs on a fresh one-page book in a runner started on French. The split must leave
    // the runner on English, the edition autofix was given.
    for (const auto &c : cases) {
        CommandRunner runner(bookOf({c.page}), "", "fr");
        // Kept in a variable for the length of the call, since pages() returns a function that
        // reads its overlap map.
        FakeLayout layout{.overlap = {{"p01", c.overlap}}};
        AutoFix::autofix(runner, "en", layout.pages(), FakeLayout::split());
        EXPECT_EQ(textsInOrder(runner.book), (std::vector<std::string>{first, second})) << c.name;
        ASSERT_EQ(runner.log.size(), 1u) << c.name;
        EXPECT_TRUE(runner.log[0].starts_with("Split page 1: the rest of the text moved to a new "
                                              "page 2 (p02)"))
            << c.name;
        EXPECT_EQ(runner.lang, "en") << c.name;
    }
    // Just below the limit, the same bottom page gets the grown cloud.
    CommandRunner runner(bookOf({textPage("p01", Template::bottom, twoLines)}), "");
    // 0.059 is just under the 0.06 that forced a split above, so the page keeps both lines and its
    // block becomes a bubble.
    AutoFix::autofix(runner, "en", FakeLayout{.overlap = {{"p01", 0.059}}}.pages(),
                     FakeLayout::split());
    EXPECT_EQ(textsInOrder(runner.book), std::vector<std::string>{twoLines});
    EXPECT_EQ(runner.book.pages.get("p01")->blocks[0].fit, Fit::bubble);
}

TEST(AutoFix, SplitsATextThatNeedsThreePagesTwice) {
    // Costs 26 + 26 + 12 = 64, and Fit::box rules out a grown cloud. The first split leaves one
    // line25 on p01 and moves 38 to p03, which still overflows and is split again into p04.
    std::string text = line25 + "\n" + line25 + "\n" + "Third line.";
    CommandRunner runner(bookOf({textPage("p01", Template::bottom, text, Fit::box),
                                 textPage("p02", Template::bottom, "Last page.")}),
                         "");
    AutoFix::autofix(runner, "en", FakeLayout{}.pages(), FakeLayout::split());
    EXPECT_EQ(textsInOrder(runner.book),
              (std::vector<std::string>{line25, line25, "Third line.", "Last page."}));
    // The new pages get ids p03 and p04, past the existing p02. Each sits right after the page it
    // was split from, so both come before p02.
    EXPECT_EQ(runner.book.order, (std::vector<std::string>{"p01", "p03", "p04", "p02"}));
    EXPECT_EQ(runner.log,
              (std::vector<std::string>{
                  "Split page 1: the rest of the text moved to a new page 2 (p03) — it needs a "
                  "picture (prompt ready).",
                  "Split page 2: the rest of the text moved to a new page 3 (p04) — it needs a "
                  "picture (prompt ready)."}));
}

TEST(AutoFix, LogsAFailedSplitAndGoesOn) {
    // Costs 47 against 31, and the split cannot break it. The failure is logged, and the walk
    // still goes on to page 2.
    std::string sentence = "One long sentence without any end to it at all";
    Book book = bookOf({textPage("p01", Template::cloud, sentence),
                        textPage("p02", Template::cloud, line25 + "\n" + line25)});
    CommandRunner runner(book, "");
    AutoFix::autofix(runner, "en", FakeLayout{}.pages(), FakeLayout::split());
    ASSERT_EQ(runner.log.size(), 2u);
    EXPECT_EQ(runner.log[0], "Page 1: Page 1: one paragraph cannot be split; shorten it instead.");
    EXPECT_TRUE(runner.log[1].starts_with("Split page 2:"));
    // The failed page keeps its text, and p02 ends as two pages of one line25 each.
    EXPECT_EQ(textsInOrder(runner.book), (std::vector<std::string>{sentence, line25, line25}));
}

TEST(AutoFix, ALeftHalfSendsItsRestToTheFacingPage) {
    std::string text = line25 + "\n" + line25;
    // Box fit rules out a grown cloud, so the overflow has to leave the page.
    Page left = textPage("p01", Template::bottom, text, Fit::box);
    left.spread = SpreadSide::left;
    Page right = textPage("p02", Template::bottom, "Right.", Fit::box);
    right.spread = SpreadSide::right;
    CommandRunner runner(bookOf({left, right}), "");
    AutoFix::autofix(runner, "en", FakeLayout{}.pages(), FakeLayout::split());
    // The facing page then holds both lines, too many: it is split onto a new page.
    EXPECT_EQ(textsInOrder(runner.book), (std::vector<std::string>{line25, line25, "Right."}));
    // The facing page then reads line25 and "Right.", costing 26 + 7 = 33 over 31. So it is split,
    // and "Right." lands on the new p03.
    EXPECT_EQ(runner.log,
              (std::vector<std::string>{
                  "Page 1 is the left half of a two-page picture: the rest of its text moved to "
                  "the facing page 2.",
                  "Split page 2: the rest of the text moved to a new page 3 (p03) — it needs a "
                  "picture (prompt ready)."}));
}

TEST(AutoFix, StopsAfterTwoHundredSteps) {
    // A split that moves nothing on leaves the left half overflowing with a
    // changed text every time: only the step limit ends the walk.
    Page left = textPage("p01", Template::cloud, line25 + "\n" + line25);
    left.spread = SpreadSide::left;
    CommandRunner runner(bookOf({left}), "");
    int splits = 0;
    // Counts its calls and changes the page without moving any text, storing it back through the
    // runner.
    auto restless = [&](CommandRunner &r, const Page &page, std::optional<std::string_view>) {
        ++splits;
        Page changed = page;
        changed.blocks[0].text.insert_or_assign("en", *page.blocks[0].text.get("en") + "!");
        r.put(changed);
    };
    AutoFix::autofix(runner, "en", FakeLayout{}.pages(), restless);
    // Exactly 200 calls shows the walk ends at its step limit and not before.
    EXPECT_EQ(splits, 200);
}

// A picture-template page with one short line, marked as one half of a two-page picture.
Page spreadHalf(const char *id, SpreadSide side) {
    Page page = textPage(id, Template::picture, "A line.");
    page.spread = side;
    return page;
}

// The spread's left half p03 falls on page 3, which the next test's message calls a right-hand
// page. Of the pages before it, p02 holds the longer text and is split, so p05 is inserted after
// it and the spread moves to pages 4 and 5.
TEST(FixSpreadSides, SplitsTheLongestTextPageBeforeAMisplacedSpread) {
    Book book = bookOf({textPage("p01", Template::bottom, "Line one.\nLine two."),
                        textPage("p02", Template::bottom, "A longer first line.\nSecond line."),
                        spreadHalf("p03", SpreadSide::left), spreadHalf("p04", SpreadSide::right)});
    CommandRunner runner(book, "", "fr");
    AutoFix::fixSpreadSides(runner, "en", FakeLayout::split());
    EXPECT_EQ(runner.book.order, (std::vector<std::string>{"p01", "p02", "p05", "p03", "p04"}));
    EXPECT_EQ(runner.log,
              (std::vector<std::string>{
                  "Split page 2: the rest of the text moved to a new page 3 (p05) — it needs a "
                  "picture (prompt ready).",
                  "…so the two-page pictures open as spreads again."}));
    // The split moves the runner to the edition fixSpreadSides was given.
    EXPECT_EQ(runner.lang, "en");
}

TEST(FixSpreadSides, TellsWhenNoPageBeforeCanBeSplit) {
    // p02 is itself marked as a left half, and p01's single line leaves nothing to move on. So no
    // page before the spread can be split, and the book stays as it was.
    Page spreadPage = textPage("p02", Template::bottom, "Two\nlines");
    spreadPage.spread = SpreadSide::left;
    Book book = bookOf({textPage("p01", Template::bottom, "One line only."), spreadPage,
                        spreadHalf("p03", SpreadSide::left), spreadHalf("p04", SpreadSide::right)});
    CommandRunner runner(book, "", "fr");
    AutoFix::fixSpreadSides(runner, "en", FakeLayout::split());
    EXPECT_TRUE(runner.book == book);
    EXPECT_EQ(runner.log, std::vector<std::string>{
                              "The two-page picture on page 3 starts on a right-hand page and no "
                              "page before it can be split; add a page before it."});
    EXPECT_EQ(runner.lang, "fr");
}

TEST(FixSpreadSides, LeavesSpreadsOnLeftHandPagesAlone) {
    // Here the spread's left half p02 is page 2, so nothing is split and nothing is logged.
    Book book = bookOf({textPage("p01", Template::bottom, "Line one.\nLine two."),
                        spreadHalf("p02", SpreadSide::left), spreadHalf("p03", SpreadSide::right)});
    CommandRunner runner(book, "");
    AutoFix::fixSpreadSides(runner, "en", FakeLayout::split());
    EXPECT_TRUE(runner.book == book);
    EXPECT_TRUE(runner.log.empty());
}

TEST(FixSpreadSides, EndsQuietlyAtAFailedSplitAndAfterTenPasses) {
    Book book = bookOf({textPage("p01", Template::bottom, "Line one.\nLine two."),
                        spreadHalf("p02", SpreadSide::right), spreadHalf("p03", SpreadSide::left)});
    int calls = 0;
    auto failing = [&](CommandRunner &, const Page &, std::optional<std::string_view>) {
        ++calls;
        throw CommandError("cannot");
    };
    CommandRunner runner(book, "");
    AutoFix::fixSpreadSides(runner, "en", failing);
    // One call and an empty log: a split that throws CommandError ends the run without a message.
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(runner.log.empty());

    // A split that inserts nothing leaves the spread where it was.
    auto idle = [&](CommandRunner &r, const Page &, std::optional<std::string_view>) {
        r.log.push_back("split");
    };
    // Reuses the runner, whose log is still empty, so every entry comes from this call.
    AutoFix::fixSpreadSides(runner, "en", idle);
    // Twenty entries over ten passes means two per pass, one of them the idle split's "split".
    EXPECT_EQ(runner.log.size(), 20u);
}

} // namespace
} // namespace plumet
