// The status bar: its activity or the check's summary, the style line and
// the page line, and a click on the summary.
#include "Window/StatusBar.hpp"

#include "Plumet/Window/WindowTesting.hpp"
#include "Store/BookStore.hpp"

#include <QLabel>

#include <gtest/gtest.h>

namespace plumet {
namespace {

using testing::ExampleBook;
using testing::OpenWindow;
using testing::waitUntil;

// activity() picks the bar's text and mark from its five inputs. The cases show the order of
// precedence: a busy text beats everything, then a running check, then a check error, then the
// counts.
TEST(StatusBar, ActivityOrTheChecksSummary) {
    using Mark = StatusBar::Mark;
    const std::optional<std::string> none;
    // In the failed cases this text is appended after "The check could not run: ".
    const std::optional<std::string> failed = "The picture analysis module is missing.";
    struct Case {
        std::optional<std::string> busy;
        bool checking;
        std::optional<std::string> checkError;
        int errors;
        int warnings;
        const char *text;
        Mark mark;
    };
    // Once only counts remain, errors alone decide the mark. For example, 0 errors with 3 warnings
    // is still nothingToFix, while 1 error with 0 warnings is somethingToFix. Zero of both gives a
    // sentence instead of the counts.
    const Case cases[] = {
        {"ChatGPT is drawing page 2… (about a minute)", true, none, 3, 1,
         "ChatGPT is drawing page 2… (about a minute)", Mark::progress},
        {std::nullopt, true, none, 3, 1, "Checking every page…", Mark::progress},
        {std::nullopt, false, none, 0, 0, "Every text fits its place.", Mark::nothingToFix},
        {std::nullopt, false, none, 0, 3, "0 to fix · 3 to look at", Mark::nothingToFix},
        {std::nullopt, false, none, 1, 0, "1 to fix · 0 to look at", Mark::somethingToFix},
        {std::nullopt, false, none, 2, 5, "2 to fix · 5 to look at", Mark::somethingToFix},
        // A check that could not run counts nothing, and says so.
        {std::nullopt, false, failed, 0, 0,
         "The check could not run: The picture analysis module is missing.", Mark::somethingToFix},
        {std::nullopt, true, failed, 0, 0, "Checking every page…", Mark::progress},
        {"Claude is working…", false, failed, 0, 0, "Claude is working…", Mark::progress},
    };
    for (const Case &c : cases) {
        StatusBar::Activity activity =
            StatusBar::activity(c.busy, c.checking, c.checkError, c.errors, c.warnings);
        EXPECT_EQ(activity.text.toStdString(), c.text);
        EXPECT_EQ(activity.mark, c.mark) << c.text;
    }
}

// Opens a three-page book in "en" and "fr" with the assistant panel showing. That way the final
// clicks can show the switch to the check panel.
TEST(StatusBar, FollowsTheStore) {
    ExampleBook example(3, {"en", "fr"});
    OpenWindow window(example, SidePanel::assistant);
    BookStore &store = *window.store;
    StatusBar *bar = window.content->statusBar();

    // While the first check runs, then its outcome.
    if (store.checking()) {
        EXPECT_EQ(bar->activity().text, "Checking every page…");
    }
    ASSERT_TRUE(waitUntil([&] { return !store.checking(); }));
    // The expected summary is computed from the store's own report rather than from fixed numbers.
    // This holds whatever the sample book's check finds.
    StatusBar::Activity expected = StatusBar::activity(
        std::nullopt, false, std::nullopt, store.report().errors(), store.report().warnings());
    EXPECT_EQ(bar->activity().text, expected.text);
    EXPECT_EQ(bar->activity().mark, expected.mark);

    EXPECT_EQ(bar->styleText(), "Andika · 18 pt · English");
    EXPECT_EQ(bar->pageText(), "Page 1 of 3");
    store.setSelection(store.book().order[2]);
    EXPECT_EQ(bar->pageText(), "Page 3 of 3");
    // No selection and an unknown page id both give page 0 of the total.
    store.setSelection(std::nullopt);
    EXPECT_EQ(bar->pageText(), "Page 0 of 3");
    store.setSelection("no-such-page");
    EXPECT_EQ(bar->pageText(), "Page 0 of 3");

    // The edition's own size, and its language's name.
    Book sized = store.book();
    // Only "fr" gets the size 16.5. After committing and switching to "fr", the style line shows
    // that size and the language's name.
    sized.sizes.insert_or_assign("fr", 16.5);
    store.commit(sized, "Text size per edition");
    store.setLang("fr");
    EXPECT_EQ(bar->styleText(), "Andika · 16.5 pt · French");

    // The summary's words open the check panel; the free room beside them does not.
    ASSERT_TRUE(waitUntil([&] { return !store.checking(); }));
    QLabel *summary = bar->summaryLabel();
    // A click two pixels from the right edge lands in the free room beside the words, so the panel
    // stays assistant. The next click, near the left edge, lands on the words.
    QTest::mouseClick(summary, Qt::LeftButton, {}, QPoint(summary->width() - 2, 5));
    EXPECT_EQ(store.panel(), SidePanel::assistant);
    QTest::mouseClick(summary, Qt::LeftButton, {}, QPoint(3, summary->height() / 2));
    EXPECT_EQ(store.panel(), SidePanel::check);
}

// Text far wider than the bar must be cut with a trailing ellipsis (0x2026). The bar's height must
// stay the same, so the text must not wrap onto more lines.
TEST(StatusBar, ALongLineIsCutNotWrapped) {
    ExampleBook example(2);
    OpenWindow window(example);
    StatusBar *bar = window.content->statusBar();
    int height = bar->height();
    QString longText = QString("Claude is working… ").repeated(40);
    bar->showActivity(StatusBar::Activity{longText, StatusBar::Mark::progress});
    // Lets the bar lay out the new text before its height and label are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->height(), height);
    EXPECT_TRUE(bar->summaryLabel()->text().endsWith(QChar(0x2026)));
    EXPECT_LT(bar->summaryLabel()->text().size(), longText.size());
    // The window must not grow past its 1280-pixel width to make room for the text.
    EXPECT_LE(window.content->width(), 1280);
}

} // namespace
} // namespace plumet
