// Issue rows over real books: what a row shows, which fixes get a button,
// and what each kind of fix runs, for the edition the issue belongs to.
#include "Panels/IssueRow.hpp"

#include "Plumet/Panels/PanelTesting.hpp"

#include "Support/FakeAITools.hpp"
#include "Support/ScriptedAITool.hpp"

#include <QMouseEvent>
#include <QPushButton>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using testing::ExampleBook;
using testing::FakeAIWorld;
using testing::finishBackgroundWork;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using testing::ScriptedAITool;
using testing::waitUntil;

// hasButton and fixTitle judge a fix from its command text alone.
TEST(IssueRowFixes, TitlesAndWhichFixesGetAButton) {
    struct Case {
        const char *fix;
        bool button;
        const char *title;
    };
    // These commands get titled buttons: split, fit, ai shorten, ai picture, insert-page and
    // spread. "ai translate fr" gets a button titled "Fix". "fit-sizes", "spreadsheet",
    // "translate", "picture" and "title" get none, even "spreadsheet", whose text begins with
    // "spread".
    const Case cases[] = {
        {"split 5", true, "Split page"},
        {"fit 3 text1 bubble", true, "Draw a cloud behind the text"},
        {"ai shorten 5 fr", true, "Ask AI to shorten"},
        {"ai picture 2 fr", true, "Ask ChatGPT for this edition's picture"},
        {"insert-page before 3 template cloud", true, "Add a text page before it"},
        {"spread 3 on", true, "Make It a Two-Page Picture"},
        {"ai translate fr", true, "Fix"},
        {"fit-sizes fr", false, "Fix"},
        {"spreadsheet", false, "Fix"},
        {"translate fr", false, "Fix"},
        {"picture 3", false, "Fix"},
        {"title fr <<<\u2026>>>", false, "Fix"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(IssueRow::hasButton(c.fix), c.button) << c.fix;
        if (c.button) {
            // Only cases with a button have their title compared. The "Fix" of the others is never
            // checked.
            EXPECT_EQ(IssueRow::fixTitle(c.fix), c.title) << c.fix;
        }
    }
}

class IssueRowTest : public ::testing::Test {
  protected:
    IssueRowTest() : store(example.open()) {}
    // The rows go first, while the store they were built over still exists. finishBackgroundWork
    // then runs before the members, the store among them, are destroyed.
    ~IssueRowTest() override {
        rows.clear();
        finishBackgroundWork();
    }

    // Pages count from 1, so page 1 is order[0]. at throws for a number beyond the book.
    std::string pageID(std::size_t number) { return store.book().order.at(number - 1); }

    // A row for the issue, shown.
    IssueRow *row(Issue issue) {
        // The fixture keeps each row until it ends. The width of 360 and the height from sizeHint
        // make the clicks at (200, 10) below land inside the row.
        rows.push_back(std::make_unique<IssueRow>(store, std::move(issue)));
        rows.back()->resize(360, rows.back()->sizeHint().height());
        rows.back()->show();
        return rows.back().get();
    }

    // Every issue made here is an error on block "text1" of the numbered page.
    Issue issue(std::size_t page, std::optional<std::string> lang, std::string fix,
                std::string code = "overflow") {
        return {.level = Issue::Level::error,
                .code = std::move(code),
                .page = pageID(page),
                .block = "text1",
                .lang = std::move(lang),
                .message = "Something to fix.",
                .fix = std::move(fix)};
    }

    FakeAIWorld world; // before the store: its settings and tools are the test's
    ExampleBook example{6};
    BookStore store;
    std::vector<std::unique_ptr<IssueRow>> rows;
};

TEST_F(IssueRowTest, ShowsThePlaceTheRuleAndTheButtons) {
    struct Case {
        Issue issue;
        std::string place;
    };
    const Case cases[] = {
        {issue(3, "fr", "split 3"), "Page 3 \u00b7 French"},
        {issue(3, std::nullopt, "split 3"), "Page 3"},
        {{.level = Issue::Level::warning, .code = "title", .lang = "fr", .message = "No title."},
         "French"},
        {{.level = Issue::Level::info, .code = "page-count", .message = "Few pages."}, ""},
        {{.code = "contrast", .page = "p99", .lang = "fr", .message = "Gone."}, "French"},
    };
    // placeOf gives "Page N · Edition" with both, the page alone or the edition alone, and "" with
    // neither. A page the book lacks, p99, shows only the edition.
    for (const Case &c : cases)
        EXPECT_EQ(IssueRow::placeOf(c.issue, store.book()), c.place) << c.issue.message;

    // A "spread-suggested" issue gets a second button, "Keep Separate", beside its fix.
    IssueRow *suggestion = row(issue(3, std::nullopt, "spread 3 on", "spread-suggested"));
    ASSERT_TRUE(suggestion->fixButton());
    EXPECT_EQ(suggestion->fixButton()->text(), "Make It a Two-Page Picture");
    ASSERT_TRUE(suggestion->keepSeparateButton());
    EXPECT_EQ(suggestion->keepSeparateButton()->text(), "Keep Separate");
    // A fix without a button gets neither button.
    IssueRow *none = row(issue(3, "fr", "fit-sizes fr"));
    EXPECT_FALSE(none->fixButton());
    EXPECT_FALSE(none->keepSeparateButton());
}

TEST_F(IssueRowTest, AClickSelectsTheIssuesPage) {
    store.setSelection(pageID(1));
    QTest::mouseClick(row(issue(4, "en", "split 4")), Qt::LeftButton, {}, QPoint(200, 10));
    EXPECT_EQ(store.selection(), pageID(4));
    // A page the book no longer has is still what the row names.
    Issue gone = issue(4, "en", "split 4");
    // p99 is not in the book, yet a click still selects it.
    gone.page = "p99";
    QTest::mouseClick(row(gone), Qt::LeftButton, {}, QPoint(200, 10));
    EXPECT_EQ(store.selection(), "p99");
    // Without a page a click does nothing.
    Issue bookWide{.level = Issue::Level::info, .code = "page-count", .message = "Few pages."};
    QTest::mouseClick(row(bookWide), Qt::LeftButton, {}, QPoint(200, 10));
    // The book-wide issue has no page, so the selection stays at p99 from the click before.
    EXPECT_EQ(store.selection(), "p99");

    // By keyboard: Return or Space on the row.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        store.setSelection(pageID(1));
        IssueRow *shown = row(issue(5, "en", "split 5"));
        // The row is activated and focused so the key reaches it.
        shown->activateWindow();
        shown->setFocus();
        QTest::keyClick(shown, key);
        EXPECT_EQ(store.selection(), pageID(5)) << key;
    }
}

TEST_F(IssueRowTest, ScriptFixesRunAsOneVersionNamedByTheFix) {
    struct Case {
        const char *fix;
        std::function<bool(const Book &before, const Book &after)> done;
    };
    const Case cases[] = {
        {"split 5",
         [](const Book &before, const Book &after) {
             // A split leaves the book one page longer.
             return after.order.size() == before.order.size() + 1;
         }},
        {"fit 2 text1 bubble",
         [](const Book &, const Book &after) {
             // order.at(1) is page 2, the page the fit names.
             return after.pages.get(after.order.at(1))->blocks.front().fit == Fit::bubble;
         }},
        {"insert-page before 3 template cloud",
         [](const Book &before, const Book &after) {
             // A page inserted before page 3 lands at index 2 and carries the cloud template.
             return after.order.size() == before.order.size() + 1 &&
                    after.pages.get(after.order.at(2))->pageTemplate == Template::cloud;
         }},
        {"spread 3 on",
         [](const Book &, const Book &after) {
             // Turning page 3 into a spread marks it as the left side.
             return after.pages.get(after.order.at(2))->spread == SpreadSide::left;
         }},
    };
    for (const Case &c : cases) {
        Book before = store.book();
        // Every issue sits on page 2. The page a command acts on comes from the fix text, as the
        // split of 5 and the spread of 3 show.
        IssueRow *shown = row(issue(2, std::nullopt, c.fix));
        ASSERT_TRUE(shown->fixButton()) << c.fix;
        QTest::mouseClick(shown->fixButton(), Qt::LeftButton);
        EXPECT_EQ(store.lastError(), std::nullopt) << c.fix;
        // The new version's message is the fix text itself.
        EXPECT_EQ(store.versions().front().message, c.fix);
        EXPECT_TRUE(c.done(before, store.book())) << c.fix;
    }

    // "Keep Separate" undoes the suggestion's pair.
    IssueRow *suggestion = row(issue(3, std::nullopt, "spread 3 on", "spread-suggested"));
    QTest::mouseClick(suggestion->keepSeparateButton(), Qt::LeftButton);
    EXPECT_EQ(store.versions().front().message, "Kept as separate pages");
    // Keeping the pages separate clears page 3's spread.
    EXPECT_EQ(store.book().pages.get(pageID(3))->spread, std::nullopt);
}

// The list may show another edition's issue: its fix runs in that edition,
// never silently in the one on screen.
TEST_F(IssueRowTest, AFixRunsForTheIssuesEdition) {
    // Page 2 has French text only: a split can only be made in French.
    Book book = store.book();
    // Removing the en text on page 2 leaves only French to split.
    book.pages.get(pageID(2))->blocks.front().text.erase("en");
    store.commit(book, "French only on page 2");
    std::size_t pages = store.book().order.size();
    // The window stays on "en" while the issue is in French.
    ASSERT_EQ(store.lang(), "en");

    QTest::mouseClick(row(issue(2, "fr", "split 2"))->fixButton(), Qt::LeftButton);
    EXPECT_EQ(store.lastError(), std::nullopt);
    EXPECT_EQ(store.versions().front().message, "split 2");
    // The added page shows the split ran in the issue's edition.
    EXPECT_EQ(store.book().order.size(), pages + 1);
}

// A fix is one command line: one that holds a line break (from an id of a
// hand-edited file) would run more, and is refused.
TEST_F(IssueRowTest, AFixHoldingALineBreakIsRefused) {
    Book before = store.book();
    std::size_t versions = store.versions().size();
    // Both a line feed and a carriage return are refused.
    for (const char *fix : {"fit 2 a\nsplit 2 bubble", "fit 2 a\rsplit 2 bubble"}) {
        QTest::mouseClick(row(issue(2, "en", fix))->fixButton(), Qt::LeftButton);
        ASSERT_TRUE(store.lastError());
        EXPECT_THAT(*store.lastError(), HasSubstr("line break"));
        // Nothing is committed, and the book is left exactly as before.
        EXPECT_EQ(store.versions().size(), versions);
        EXPECT_EQ(store.book(), before);
        // The error is cleared, so the next case's ASSERT sees a fresh one.
        store.setLastError(std::nullopt);
    }
}

TEST_F(IssueRowTest, AskAIToShortenAsksForTheIssuesEditionAndPage) {
    ScriptedAITool claude(world, "claude", {"It is shorter now."});
    store.setSelection(pageID(1));
    // The selection starts on page 1, while the issue is on page 5 in French.
    QTest::mouseClick(row(issue(5, "fr", "ai shorten 5 fr"))->fixButton(), Qt::LeftButton);
    EXPECT_EQ(store.lang(), "fr") << "the window turns to the issue's edition";
    EXPECT_EQ(store.selection(), pageID(5));
    ASSERT_FALSE(store.chat().empty());
    // The first chat entry is the request, naming the edition, the page and keeping the meaning.
    EXPECT_EQ(store.chat().front().text,
              "Shorten the French text on page 5 so it fits, keeping the meaning.");
    EXPECT_EQ(store.busy(), "Claude is working\u2026");
    // The answer is awaited before the tool's prompt is read.
    ASSERT_TRUE(waitUntil([&] { return !store.busy(); }));
    EXPECT_THAT(claude.prompt(1), HasSubstr("Shorten the French text on page 5"));
}

TEST_F(IssueRowTest, AskChatGPTForTheEditionsPictureEditsItForThatEdition) {
    fs::path picture = fs::path(PLUMET_EXAMPLES_DIR) / "a-tiny-seed/images/07.jpg";
    // The fake codex tool saves its standard input to "$R.stdin", copies a sample picture into
    // $HOME/.codex/generated_images as sign.png, and writes its reply to $out.
    world.writeTool("codex", FakeAIWorld::lastMessageFile() +
                                 "cat > \"$R.stdin\"\nG=\"$HOME/.codex/generated_images\"\n"
                                 "mkdir -p \"$G\"\ncp '" +
                                 picture.string() +
                                 "' \"$G/sign.png\"\necho 'Here it is.' > \"$out\"\n");
    // The picture shared by the editions, kept to compare once the fr edition has its own.
    std::optional<std::string> image = store.book().pages.get(pageID(2))->image;
    QTest::mouseClick(row(issue(2, "fr", "ai picture 2 fr", "picture-words"))->fixButton(),
                      Qt::LeftButton);
    EXPECT_EQ(store.lang(), "fr");
    EXPECT_EQ(store.selection(), pageID(2));
    EXPECT_EQ(store.busy(), "ChatGPT is drawing page 2\u2026 (about a minute)");
    ASSERT_TRUE(waitUntil([&] { return !store.busy(); }));
    EXPECT_EQ(store.lastError(), std::nullopt);
    // The sample's pictures hold no painted words: nothing between the marks.
    EXPECT_THAT(world.input("codex"),
                HasSubstr("replace the words \u00ab\u00bb painted in the picture with their "
                          "French translation, in the same lettering style"));
    Page page = *store.book().pages.get(pageID(2));
    ASSERT_TRUE(page.images.get("fr"));
    // The French picture is a new png named after the page id, "-fr-" and a number.
    EXPECT_THAT(*page.images.get("fr"), MatchesRegex("images/" + pageID(2) + "-fr-[0-9]+\\.png"));
    EXPECT_EQ(page.image, image) << "the other editions keep their picture";
}

} // namespace
} // namespace plumet
