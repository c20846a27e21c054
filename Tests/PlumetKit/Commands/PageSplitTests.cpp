/*
 * Drives PageSplit directly on a six-page English and French book, without any script parsing:
 * each case looks a page up through the runner, lets chooseBlock pick the block and hands apply a
 * BlockLayout built by hand instead of a measured one. The parameterised cases compare the whole
 * book, the log and the ordered touched pages against a copy of the starting book changed by hand,
 * so any other change apply makes fails them. A second test runs inputs that must be refused and
 * checks that the book, log and touched set stay as built. A third pins down which block index
 * chooseBlock returns and which blocks or languages it refuses.
 */
#include "Commands/PageSplit.hpp"
#include "Model/CommandError.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace plumet {
namespace {

// Shared by every block splitBook and restPage make, so a continuation page's block compares equal
// to the one apply copies from its source.
const NRect bottomZone{0.07, 0.63, 0.86, 0.31};

// An English and French book without cloud pages:
//   p01 bottom, "a fox at the river", two lines in English, one sentence in French
//   p02 bottom, left half of a two-page picture, p03 its right half
//   p04 bottom without blocks; p05 a heading and a line; p06 one sentence
Book splitBook() {
    Book book;
    book.languages = {"en", "fr"};
    book.order = {"p01", "p02", "p03", "p04", "p05", "p06"};
    auto add = [&](Page page, std::vector<std::pair<const char *, const char *>> texts) {
        if (!texts.empty()) {
            // Every block here is bubble-fitted, so the cases can tell a copied fit (bubble) from
            // a borrowed one (Fit::automatic on the cloud case below) or a fresh block (the
            // default fit on the facing page).
            TextBlock block{.id = "text", .fit = Fit::bubble, .zone = bottomZone};
            for (const auto &[lang, text] : texts)
                block.text.insert_or_assign(lang, text);
            page.blocks.push_back(block);
        }
        book.pages.insert_or_assign(page.id, page);
    };
    add(Page{.id = "p01", .picture = "a fox at the river"},
        {{"en", "Line one.\nLine two."}, {"fr", "Une seule phrase."}});
    add(Page{.id = "p02", .image = "images/wide.jpg", .spread = SpreadSide::left},
        {{"en", "Left one.\nLeft two."}, {"fr", "Gauche un.\nGauche deux."}});
    add(Page{.id = "p03", .image = "images/wide.jpg", .spread = SpreadSide::right},
        {{"en", "Right."}});
    add(Page{.id = "p04"}, {});
    add(Page{.id = "p05"}, {{"en", "# Head\nLine under it"}});
    add(Page{.id = "p06"}, {{"en", "Just one sentence."}});
    return book;
}

// Nothing is set, which the cases use for a text that fits whole; apply then halves the text
// itself, as the first case shows by keeping one of two lines.
BlockLayout fits() { return BlockLayout{}; }

// The fitted and overflow texts are what a layout kept and spilled; the cases show apply keeps the
// fitted part exactly when much spills but rebalances when little does.
BlockLayout overflows(const char *fitted, const char *rest) {
    BlockLayout laid;
    laid.overflow = true;
    laid.fittedText = fitted;
    laid.overflowText = rest;
    return laid;
}

Page &pageOf(Book &book, const char *id) { return *book.pages.get(id); }

void setText(Book &book, const char *page, const char *lang, const char *text) {
    pageOf(book, page).blocks.front().text.insert_or_assign(lang, text);
}

// The new page p07 after `at` (0-based) holding the rest.
Page &addNewPage(Book &book, std::size_t at, Page page) {
    // The id is fixed because splitBook already holds p01 to p06, so the next free id apply can
    // pick is expected to be p07.
    page.id = "p07";
    // The index is 0-based, so at = 1 puts p07 right after the first entry; the cast is needed
    // because iterator arithmetic takes a signed difference.
    book.order.insert(book.order.begin() + static_cast<std::ptrdiff_t>(at), "p07");
    book.pages.insert_or_assign("p07", page);
    return pageOf(book, "p07");
}

Page restPage(std::vector<std::pair<const char *, const char *>> texts) {
    Page page;
    // A bare page with one bubble block in bottomZone; cases that expect a picture, template or
    // image on the continuation set it on the returned page.
    TextBlock block{.id = "text", .fit = Fit::bubble, .zone = bottomZone};
    for (const auto &[lang, text] : texts)
        block.text.insert_or_assign(lang, text);
    page.blocks.push_back(block);
    return page;
}

struct SplitCase {
    const char *name;
    std::function<void(Book &)> setup;
    const char *page;
    BlockLayout laid;
    std::function<void(Book &)> change;
    std::vector<std::string> log;
    std::vector<std::string> touched;
    friend void PrintTo(const SplitCase &c, std::ostream *out) { *out << c.name; }
};

class PageSplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(PageSplitTest, KeepsWhatFitsAndMovesTheRest) {
    const SplitCase &c = GetParam();
    Book book = splitBook();
    if (c.setup)
        c.setup(book);
    CommandRunner runner(book, "/nonexistent/book");
    // Pages are looked up by number ("1") or by id ("p01"); apply gets this copy together with the
    // block index chooseBlock picks.
    Page page = runner.page(c.page);
    PageSplit::apply(runner, page, PageSplit::chooseBlock(runner, page, std::nullopt), c.laid);

    // Starting from the book after setup means each case's change describes only what apply did.
    Book expected = book;
    c.change(expected);
    EXPECT_TRUE(runner.book == expected);
    EXPECT_EQ(runner.log, c.log);
    // Copied into a vector so the order of the touched pages is checked as well, not just their
    // membership.
    EXPECT_EQ(std::vector<std::string>(runner.touched.begin(), runner.touched.end()), c.touched);
}

const SplitCase splitCases[] = {
    {"two lines that fit: the first stays, the rest on a new page without a picture",
     nullptr,
     "1",
     fits(),
     [](Book &b) {
         setText(b, "p01", "en", "Line one.");
         // One French sentence cannot be cut: it stays whole.
         Page &rest = addNewPage(b, 1, restPage({{"en", "Line two."}, {"fr", ""}}));
         // The prompt names the source page by its number and repeats its picture description; p05
         // below has no description, so its continuation gets none.
         rest.picture = "Continues page 1: a fox at the river";
     },
     {"Split page 1: the rest of the text moved to a new page 2 (p07) — it needs a picture "
      "(prompt ready)."},
     {"p01", "p07"}},
    {"a large overflow moves exactly what did not fit",
     [](Book &b) { setText(b, "p01", "en", "A.\nB.\nC.\nD."); },
     "p01",
     overflows("A.", "B.\nC.\nD."),
     [](Book &b) {
         setText(b, "p01", "en", "A.");
         Page &rest = addNewPage(b, 1, restPage({{"en", "B.\nC.\nD."}, {"fr", ""}}));
         rest.picture = "Continues page 1: a fox at the river";
     },
     {"Split page 1: the rest of the text moved to a new page 2 (p07) — it needs a picture "
      "(prompt ready)."},
     {"p01", "p07"}},
    {"a small overflow is balanced, keeping no more lines than fit",
     [](Book &b) {
         // French gets four lines too, so there is something for the French cut to be balanced
         // against.
         setText(b, "p01", "en", "A.\nB.\nC.\nD.");
         setText(b, "p01", "fr", "Un.\nDeux.\nTrois.\nQuatre.");
     },
     "p01",
     overflows("A.\nB.\nC.", "D."),
     [](Book &b) {
         setText(b, "p01", "en", "A.\nB.");
         // Half of the English is kept (6 of 11 characters): the French cut
         // nearest to that share.
         setText(b, "p01", "fr", "Un.\nDeux.");
         Page &rest = addNewPage(b, 1, restPage({{"en", "C.\nD."}, {"fr", "Trois.\nQuatre."}}));
         rest.picture = "Continues page 1: a fox at the river";
     },
     {"Split page 1: the rest of the text moved to a new page 2 (p07) — it needs a picture "
      "(prompt ready)."},
     {"p01", "p07"}},
    {"a heading stays on the page with nothing cut after it",
     nullptr,
     "5",
     fits(),
     [](Book &b) {
         setText(b, "p05", "en", "# Head");
         addNewPage(b, 5, restPage({{"en", "Line under it"}}));
     },
     {"Split page 5: the rest of the text moved to a new page 6 (p07) — it needs a picture "
      "(prompt ready)."},
     {"p05", "p07"}},
    {"one line of three sentences is cut between sentences",
     [](Book &b) { setText(b, "p06", "en", "One two. Three four five! Six?"); },
     "6",
     fits(),
     [](Book &b) {
         setText(b, "p06", "en", "One two.");
         addNewPage(b, 6, restPage({{"en", "Three four five! Six?"}}));
     },
     {"Split page 6: the rest of the text moved to a new page 7 (p07) — it needs a picture "
      "(prompt ready)."},
     {"p06", "p07"}},
    {"a cloud page's continuation shares its picture, place and fit",
     [](Book &b) {
         // Turning p01 into a cloud page with a framed image and no description changes the log
         // from asking for a picture to reusing the frame.
         pageOf(b, "p01").pageTemplate = Template::cloud;
         pageOf(b, "p01").image = "images/frame.jpg";
         pageOf(b, "p01").images.insert_or_assign("fr", "images/frame-fr.jpg");
         pageOf(b, "p01").picture.clear();
     },
     "1",
     fits(),
     [](Book &b) {
         setText(b, "p01", "en", "Line one.");
         Page &rest = addNewPage(b, 1, restPage({{"en", "Line two."}, {"fr", ""}}));
         rest.pageTemplate = Template::cloud;
         rest.image = "images/frame.jpg";
         rest.images.insert_or_assign("fr", "images/frame-fr.jpg");
     },
     {"Split page 1: the rest of the text moved to a new page 2 (p07), a text page with the "
      "book's frame picture."},
     {"p01", "p07"}},
    {"a page of another template borrows the nearest cloud page's picture and place",
     [](Book &b) {
         // p05 is a bottom page, so its continuation borrows from the cloud page nearest to it,
         // here p06 with the image and zone set here.
         Page &cloud = pageOf(b, "p06");
         cloud.pageTemplate = Template::cloud;
         cloud.image = "images/sky.jpg";
         cloud.blocks.front().zone = NRect{0.2, 0.2, 0.6, 0.3};
     },
     "5",
     fits(),
     [](Book &b) {
         setText(b, "p05", "en", "# Head");
         Page &rest = addNewPage(b, 5, restPage({{"en", "Line under it"}}));
         rest.pageTemplate = Template::cloud;
         rest.image = "images/sky.jpg";
         rest.blocks.front().zone = NRect{0.2, 0.2, 0.6, 0.3};
         rest.blocks.front().fit = Fit::automatic;
     },
     {"Split page 5: the rest of the text moved to a new page 6 (p07), a text page with the "
      "book's frame picture."},
     {"p05", "p07"}},
    {"the left half of a two-page picture moves its rest onto the facing page",
     nullptr,
     "2",
     fits(),
     [](Book &b) {
         setText(b, "p02", "en", "Left one.");
         setText(b, "p02", "fr", "Gauche un.");
         // The facing page keeps its own text after the moved rest, separated by a blank line; p03
         // had no French, so it gets only the rest.
         setText(b, "p03", "en", "Left two.\n\nRight.");
         setText(b, "p03", "fr", "Gauche deux.");
     },
     {"Page 2 is the left half of a two-page picture: the rest of its text moved to the facing "
      "page 3."},
     {"p02", "p03"}},
    {"a facing page without blocks gets one at the bottom",
     [](Book &b) { pageOf(b, "p03").blocks.clear(); },
     "2",
     fits(),
     [](Book &b) {
         setText(b, "p02", "en", "Left one.");
         setText(b, "p02", "fr", "Gauche un.");
         TextBlock block{.id = "text", .zone = bottomZone};
         block.text.insert_or_assign("en", "Left two.");
         block.text.insert_or_assign("fr", "Gauche deux.");
         pageOf(b, "p03").blocks = {block};
     },
     {"Page 2 is the left half of a two-page picture: the rest of its text moved to the facing "
      "page 3."},
     {"p02", "p03"}},
    {"a left half whose next page is no right half goes onto a new page",
     [](Book &b) { pageOf(b, "p03").spread.reset(); },
     "2",
     fits(),
     [](Book &b) {
         setText(b, "p02", "en", "Left one.");
         setText(b, "p02", "fr", "Gauche un.");
         addNewPage(b, 2, restPage({{"en", "Left two."}, {"fr", "Gauche deux."}}));
     },
     {"Split page 2: the rest of the text moved to a new page 3 (p07) — it needs a picture "
      "(prompt ready)."},
     {"p02", "p07"}},
    {"a page outside the reading order is followed at the second place",
     [](Book &b) { b.order.erase(b.order.begin()); },
     "p01",
     fits(),
     [](Book &b) {
         setText(b, "p01", "en", "Line one.");
         Page &rest = addNewPage(b, 1, restPage({{"en", "Line two."}, {"fr", ""}}));
         rest.picture = "Continues page 0: a fox at the river";
     },
     {"Split page 1: the rest of the text moved to a new page 2 (p07) — it needs a picture "
      "(prompt ready)."},
     {"p01", "p07"}},
};

INSTANTIATE_TEST_SUITE_P(Splits, PageSplitTest, ::testing::ValuesIn(splitCases));

TEST(PageSplit, RefusesWhatCannotBeSplitAndChangesNothing) {
    const struct {
        const char *page;
        std::optional<const char *> block;
        BlockLayout laid;
        const char *message;
    } cases[] = {
        {"4", std::nullopt, fits(), "Page 4 has no text to split."},
        {"3", "text", fits(), "Page 3: one paragraph cannot be split; shorten it instead."},
        {"6", std::nullopt, fits(), "Page 6: one paragraph cannot be split; shorten it instead."},
        // Nothing fits at all: halved like a text that fits.
        {"6", std::nullopt, overflows("", "Just one sentence."),
         "Page 6: one paragraph cannot be split; shorten it instead."},
    };
    // Each case gets a fresh runner and is compared with a fresh splitBook, so a refusal that left
    // any change behind would fail here.
    for (const auto &c : cases) {
        CommandRunner runner(splitBook(), "/nonexistent/book");
        Page page = runner.page(c.page);
        try {
            PageSplit::apply(runner, page, PageSplit::chooseBlock(runner, page, c.block), c.laid);
            ADD_FAILURE() << c.message << ": no error";
        } catch (const CommandError &error) {
            EXPECT_EQ(error.message(), c.message);
        }
        EXPECT_TRUE(runner.book == splitBook()) << c.message;
        EXPECT_TRUE(runner.log.empty());
        EXPECT_TRUE(runner.touched.empty());
    }
}

TEST(PageSplit, ChoosesTheNamedBlockElseTheFirst) {
    Book book = splitBook();
    Page &page = pageOf(book, "p01");
    page.blocks.push_back(TextBlock{.id = "caption"});
    page.blocks.back().text.insert_or_assign("en", "A caption.");
    page.blocks.push_back(TextBlock{.id = "blank"});
    book.order.push_back("loose");
    book.pages.insert_or_assign("loose", Page{.id = "loose"});
    CommandRunner runner(book, "/nonexistent/book");
    Page p01 = runner.page("1");
    // A named block that exists gives its index, here 1 for caption; an unknown name or none falls
    // back to the first block, 0.
    EXPECT_EQ(PageSplit::chooseBlock(runner, p01, "caption"), 1u);
    EXPECT_EQ(PageSplit::chooseBlock(runner, p01, "nosuchblock"), 0u);
    EXPECT_EQ(PageSplit::chooseBlock(runner, p01, std::nullopt), 0u);

    const struct {
        const char *lang;
        const char *block;
        const char *message;
    } refused[] = {
        {"en", "blank", "Page 1 has no English text to split."},
        {"de", "text", "Page 1 has no German text to split."},
    };
    // The runner's language decides which text must be present: the blank block has no English,
    // and no block has German.
    for (const auto &c : refused) {
        runner.lang = c.lang;
        try {
            PageSplit::chooseBlock(runner, p01, c.block);
            ADD_FAILURE() << c.message << ": no error";
        } catch (const CommandError &error) {
            EXPECT_EQ(error.message(), c.message);
        }
    }
    // Dropping p01 moves loose, which was appended seventh, to sixth place, so the refusal names
    // it page 6.
    runner.book.order.erase(runner.book.order.begin());
    EXPECT_THROW(
        {
            try {
                PageSplit::chooseBlock(runner, runner.page("loose"), std::nullopt);
            } catch (const CommandError &error) {
                EXPECT_EQ(error.message(), "Page 6 has no text to split.");
                throw;
            }
        },
        CommandError);
}

} // namespace
} // namespace plumet
