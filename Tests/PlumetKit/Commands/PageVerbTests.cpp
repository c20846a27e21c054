#include "Commands/CommandRunner.hpp"
#include "PageBook.hpp"

#include <gtest/gtest.h>

namespace plumet {
namespace {

using testing::pageOf;

// The page insert-page makes from a template: one empty block in the
// template's place unless it is picture-only.
Page madePage(Template pageTemplate) {
    Page page{.id = "p09", .pageTemplate = pageTemplate};
    if (std::optional<NRect> zone = defaultZone(pageTemplate))
        page.blocks.push_back(TextBlock{.id = "text", .zone = *zone});
    return page;
}

void insertAt(Book &book, std::size_t index, Page page) {
    book.order.insert(book.order.begin() + static_cast<std::ptrdiff_t>(index), page.id);
    book.pages.insert_or_assign(page.id, std::move(page));
}

// The cloud page made next to a page whose nearest cloud page is `from`.
Page borrowedCloudPage(Book &book, const char *from) {
    Page page = madePage(Template::cloud);
    page.image = pageOf(book, from).image;
    page.images = pageOf(book, from).images;
    page.blocks[0].zone = pageOf(book, from).blocks[0].zone;
    return page;
}

class PageVerbTest : public ::testing::TestWithParam<testing::PageVerbCase> {};

TEST_P(PageVerbTest, ChangesTheBookLogsAndTouches) { testing::expectRun(GetParam()); }

const testing::PageVerbCase pageVerbCases[] = {
    // insert-page: after or before, the reference page's template unless a
    // valid one is asked for, a cloud page borrowing from the nearest one.
    {"insert-page after 3",
     {"New page 4 (p09), picture only."},
     [](Book &b) { insertAt(b, 3, madePage(Template::picture)); },
     {"p09"}},
    {"insert-page before 1 template picture",
     {"New page 1 (p09), picture only."},
     [](Book &b) { insertAt(b, 0, madePage(Template::picture)); },
     {"p09"}},
    {"add-page after 1 template top",
     {"New page 2 (p09), text at the top."},
     [](Book &b) { insertAt(b, 1, madePage(Template::top)); },
     {"p09"}},
    {"insert-page after 7 template nonsense template",
     {"New page 8 (p09), text at the bottom."},
     [](Book &b) { insertAt(b, 7, madePage(Template::bottom)); },
     {"p09"}},
    {"insert-page after 3 template cloud",
     {"New page 4 (p09), text in a cloud."},
     [](Book &b) { insertAt(b, 3, borrowedCloudPage(b, "p02")); },
     {"p09"}},
    {"insert-page after 2 template nonsense",
     {"New page 3 (p09), text in a cloud."},
     [](Book &b) { insertAt(b, 2, borrowedCloudPage(b, "p02")); },
     {"p09"}},
    // p02 and p06 are as near to p04; the earlier wins.
    {"insert-page before 4 template cloud",
     {"New page 4 (p09), text in a cloud."},
     [](Book &b) { insertAt(b, 3, borrowedCloudPage(b, "p02")); },
     {"p09"}},
    // p05 is half of a two-page picture and p07 has no picture.
    {"insert-page after p07 template cloud",
     {"New page 8 (p09), text in a cloud."},
     [](Book &b) { insertAt(b, 7, borrowedCloudPage(b, "p06")); },
     {"p09"}},
    // A page outside the reading order counts as standing at its front; no
    // cloud page is near a page that has no place in the order.
    {"add-page after loose template cloud",
     {"New page 2 (p09), text in a cloud."},
     [](Book &b) { insertAt(b, 1, madePage(Template::cloud)); },
     {"p09"}},
    {"insert-page after 1\ninsert-page after 1",
     {"New page 2 (p09), text at the bottom.", "New page 2 (p10), text at the bottom."},
     [](Book &b) {
         insertAt(b, 1, madePage(Template::bottom));
         Page second = madePage(Template::bottom);
         second.id = "p10";
         insertAt(b, 1, second);
     },
     {"p09", "p10"}},

    // delete-page logs the number the page had.
    {"delete-page 4",
     {"Deleted page 4 (p04)."},
     [](Book &b) {
         b.order = {"p01", "p02", "p03", "p05", "p06", "p07"};
         b.pages.erase("p04");
     },
     {"p04"}},
    {"remove-page loose",
     {"Deleted page 0 (loose)."},
     [](Book &b) { b.pages.erase("loose"); },
     {"loose"}},

    // move-page limits the position to the book but logs it as written.
    {"move-page 7 to 1",
     {"Moved p07 to page 1."},
     [](Book &b) { b.order = {"p07", "p01", "p02", "p03", "p04", "p05", "p06"}; },
     {"p07"}},
    {"move-page 2 to 99",
     {"Moved p02 to page 99."},
     [](Book &b) { b.order = {"p01", "p03", "p04", "p05", "p06", "p07", "p02"}; },
     {"p02"}},
    {"move-page p03 to -5",
     {"Moved p03 to page -5."},
     [](Book &b) { b.order = {"p03", "p01", "p02", "p04", "p05", "p06", "p07"}; },
     {"p03"}},
    {"move-page 2 to +3",
     {"Moved p02 to page 3."},
     [](Book &b) { b.order = {"p01", "p03", "p02", "p04", "p05", "p06", "p07"}; },
     {"p02"}},
    {"move-page loose to 2",
     {"Moved loose to page 2."},
     [](Book &b) { b.order = {"p01", "loose", "p02", "p03", "p04", "p05", "p06", "p07"}; },
     {"loose"}},

    // template: only the first block moves; picture-only keeps the blocks.
    {"template 4 picture",
     {"Page 4: picture only."},
     [](Book &b) { pageOf(b, "p04").pageTemplate = Template::picture; },
     {"p04"}},
    {"template 4 top",
     {"Page 4: text at the top."},
     [](Book &b) {
         pageOf(b, "p04").pageTemplate = Template::top;
         pageOf(b, "p04").blocks[0].zone = *defaultZone(Template::top);
     },
     {"p04"}},
    {"template 3 cloud",
     {"Page 3: text in a cloud."},
     [](Book &b) {
         pageOf(b, "p03").pageTemplate = Template::cloud;
         pageOf(b, "p03").blocks = madePage(Template::cloud).blocks;
     },
     {"p03"}},
    {"template 2 right",
     {"Page 2: text on the right."},
     [](Book &b) {
         pageOf(b, "p02").pageTemplate = Template::right;
         pageOf(b, "p02").blocks[0].zone = *defaultZone(Template::right);
     },
     {"p02"}},

    // picture descriptions, from a body or from words.
    {"picture 2 <<< A fox by the river. >>>",
     {"Page 2: picture description."},
     [](Book &b) { pageOf(b, "p02").picture = "A fox by the river."; },
     {"p02"}},
    {"describe 2 a   fox \"in  snow\"",
     {"Page 2: picture description."},
     [](Book &b) { pageOf(b, "p02").picture = "a fox in  snow"; },
     {"p02"}},
    {"picture loose", {"Page 0: picture description."}, [](Book &) {}, {"loose"}},

    // spread: the right half stands for its pair; off words depend on whether
    // the check had suggested the pair.
    {"spread 1 on",
     {"Pages 1–2: one picture across both pages."},
     [](Book &b) {
         pageOf(b, "p01").spread = SpreadSide::left;
         pageOf(b, "p02").spread = SpreadSide::right;
         pageOf(b, "p02").image = "images/p01.jpg";
         pageOf(b, "p02").images.clear();
     },
     {"p01", "p02"}},
    {"spread 2 on",
     {"Pages 2–3: one picture across both pages."},
     [](Book &b) {
         pageOf(b, "p02").spread = SpreadSide::left;
         pageOf(b, "p03").spread = SpreadSide::right;
         pageOf(b, "p03").image = "images/p02.jpg";
         pageOf(b, "p03").images = pageOf(b, "p02").images;
     },
     {"p02", "p03"}},
    {"spread 5 on", {"Pages 4–5: one picture across both pages."}, [](Book &) {}, {"p04", "p05"}},
    {"spread 5 off",
     {"Pages 4–5: no longer a two-page picture."},
     [](Book &b) {
         pageOf(b, "p04").spread.reset();
         pageOf(b, "p05").spread.reset();
     },
     {"p04", "p05"}},
    {"spread 6 off",
     {"Pages 6–7: kept as separate pages."},
     [](Book &b) { pageOf(b, "p06").spreadSuggested = false; },
     {"p06", "p07"}},
    // Off clears only a left first half and a right second half.
    {"spread 3 off", {"Pages 3–4: no longer a two-page picture."}, [](Book &) {}, {"p03", "p04"}},
    {"spread loose on", {}, [](Book &) {}, {}},
};

INSTANTIATE_TEST_SUITE_P(Pages, PageVerbTest, ::testing::ValuesIn(pageVerbCases));

class PageVerbErrorTest : public ::testing::TestWithParam<testing::PageErrorCase> {};

TEST_P(PageVerbErrorTest, FailsWithItsMessageAndChangesNothing) {
    testing::expectFailure(GetParam());
}

const char *const insertUsage =
    "insert-page: use  insert-page after|before <page> [template <t>] [image <file>]";
const char *const moveUsage = "move-page: use  move-page <page> to <n>";
const char *const templateList = "template: one of picture, cloud, bottom, top, left, right";
const char *const lastPage = "Page 7 is the last page: a two-page picture needs the next page too.";

const testing::PageErrorCase pageErrorCases[] = {
    {"insert-page", insertUsage},
    {"insert-page after", insertUsage},
    {"insert-page beside 2", insertUsage},
    {"insert-page After 2", insertUsage},
    {"insert-page after 99", "No page \"99\"."},
    {"delete-page", "No page \"\"."},
    {"remove-page p99", "No page \"p99\"."},
    // The shape of move-page is checked before its page is looked up.
    {"move-page 2 to", moveUsage},
    {"move-page 2 at 3", moveUsage},
    {"move-page 2 to 1.5", moveUsage},
    {"move-page 2 to two", moveUsage},
    {"move-page 2 to 99999999999999999999", moveUsage},
    {"move-page 99 to x", moveUsage},
    {"move-page 99 to 1", "No page \"99\"."},
    {"template 2", templateList},
    {"template 2 Cloud", templateList},
    {"template 2 nonsense", templateList},
    {"template 99 cloud", "No page \"99\"."},
    {"image", "No page \"\"."},
    {"image 2", "image: use  image <page> <file> [<lang>]"},
    {"swap-image 99 fox.jpg", "No page \"99\"."},
    {"picture", "No page \"\"."},
    {"spread 2", "spread: use  spread <page> on|off"},
    {"spread 2 On", "spread: use  spread <page> on|off"},
    {"spread 99 yes", "spread: use  spread <page> on|off"},
    {"spread 99 on", "No page \"99\"."},
    {"spread 7 on", lastPage},
    {"spread 7 off", lastPage},
    // A failing second command: the first one's change stays in the runner,
    // but a failing command itself changes nothing (checked above).
};

INSTANTIATE_TEST_SUITE_P(Pages, PageVerbErrorTest, ::testing::ValuesIn(pageErrorCases));

TEST(PageVerbs, SpreadNeedsAnExistingNextPage) {
    Book book = testing::pageBook();
    book.order.push_back("ghost");
    CommandRunner runner(book, "/nonexistent/book");
    EXPECT_THROW(runner.run("spread 7 on"), CommandError);
    EXPECT_TRUE(runner.book == book);
}

TEST(PageVerbs, NearestCloudPage) {
    CommandRunner runner(testing::pageBook(), "/nonexistent/book");
    const struct {
        const char *page;
        std::optional<std::string> nearest;
    } cases[] = {
        {"p02", "p02"},
        {"p03", "p02"},
        {"p04", "p02"},
        {"p05", "p06"},
        {"p07", "p06"},
        {"loose", std::nullopt},
        {"nowhere", std::nullopt},
    };
    for (const auto &c : cases) {
        std::optional<Page> found = runner.nearestCloudPage(c.page);
        EXPECT_EQ(found ? std::optional(found->id) : std::nullopt, c.nearest) << c.page;
    }
    // Without a picture, or as half of a two-page picture, no cloud page counts.
    pageOf(runner.book, "p02").image.reset();
    pageOf(runner.book, "p06").spread = SpreadSide::left;
    EXPECT_EQ(runner.nearestCloudPage("p04"), std::nullopt);
}

} // namespace
} // namespace plumet
