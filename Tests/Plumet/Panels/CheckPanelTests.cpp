// The check panel over real books: the counts, the order and the editions of
// the issues listed, the layout repair for the shown edition, and the states
// of an empty list.
#include "Panels/CheckPanel.hpp"

#include "Panels/Disclosure.hpp"
#include "Panels/IssueRow.hpp"
#include "Plumet/Panels/PanelTesting.hpp"

#include "Check/CheckRules.hpp"
#include "Storage/BookIO.hpp"
#include "Support/TemporaryFolder.hpp"

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using testing::ExampleBook;
using testing::OpenPanel;
using testing::waitUntil;

// Builds an issue with only the fields these tests vary. The code defaults to "overflow", which is
// one of the codes for which needsLayoutFix answers true in the cases below.
Issue issue(Issue::Level level, std::optional<std::string> page, std::optional<std::string> lang,
            std::string code = "overflow") {
    return {.level = level,
            .code = std::move(code),
            .page = std::move(page),
            .lang = std::move(lang),
            .message = "A finding."};
}

// Turns each issue into "level page edition", with "-" for a missing page or edition. A whole list
// then compares in one EXPECT_EQ, and a failure prints readably.
std::vector<std::string> describe(const std::vector<Issue> &issues) {
    std::vector<std::string> shown;
    for (const Issue &each : issues)
        shown.push_back(std::string(toString(each.level)) + " " + each.page.value_or("-") + " " +
                        each.lang.value_or("-"));
    return shown;
}

TEST(CheckPanelList, ErrorsFirstThenByPageOfTheShownEditionOrOfAll) {
    Book book;
    // The pages rank by their place in this order. p99 is not in it, so its issue shows where a
    // page the book lacks is placed.
    book.order = {"p01", "p02", "p03", "p04", "p05"};
    using Level = Issue::Level;
    const std::vector<Issue> report = {
        issue(Level::warning, "p01", "en"),
        issue(Level::error, "p05", "en"),
        issue(Level::info, std::nullopt, std::nullopt),
        issue(Level::error, "p02", "en"),
        issue(Level::error, "p04", "fr"),
        issue(Level::error, std::nullopt, "en"),
        issue(Level::error, "p99", std::nullopt),
        issue(Level::warning, "p03", std::nullopt),
    };
    // With "en" shown and one edition only, the fr error on p04 is left out, while issues with no
    // edition stay. Among the errors, the one with no page leads, then p99, which the order lacks,
    // then p02 before p05 by their place in the order. Warnings and then info follow.
    EXPECT_EQ(describe(CheckPanel::shownIssues(report, book, "en", false)),
              (std::vector<std::string>{"error - en", "error p99 -", "error p02 en", "error p05 en",
                                        "warning p01 en", "warning p03 -", "info - -"}));
    // For "fr", the four en issues drop out, leaving the two errors without an en edition, the
    // warning and the info.
    EXPECT_EQ(
        describe(CheckPanel::shownIssues(report, book, "fr", false)),
        (std::vector<std::string>{"error p99 -", "error p04 fr", "warning p03 -", "info - -"}));
    // With every edition shown, all eight issues are listed. p04 fr falls between p02 and p05 by
    // page order, whatever edition is on screen.
    EXPECT_EQ(
        describe(CheckPanel::shownIssues(report, book, "fr", true)),
        (std::vector<std::string>{"error - en", "error p99 -", "error p02 en", "error p04 fr",
                                  "error p05 en", "warning p01 en", "warning p03 -", "info - -"}));
}

TEST(CheckPanelList, TheLayoutRepairIsOfferedForTheShownEditionsOverflowsAndSides) {
    using Level = Issue::Level;
    struct Case {
        Issue issue;
        bool offered;
    };
    // Each of these cases offers the repair: an "overflow" error in the shown edition or in none,
    // and a "spread-side" error with no edition. Each of these gets no offer: another edition, a
    // warning, or another code, even "overflowing", which only starts with "overflow".
    const Case cases[] = {
        {issue(Level::error, "p01", "en"), true},
        {issue(Level::error, "p01", std::nullopt), true},
        {issue(Level::error, "p01", std::nullopt, "spread-side"), true},
        {issue(Level::error, "p01", "fr"), false},
        {issue(Level::warning, "p01", "en"), false},
        {issue(Level::error, "p01", "en", "overflowing"), false},
        {issue(Level::error, "p01", "en", "glyphs"), false},
    };
    // Each case is a one-issue report, and the streamed code and edition name the case that
    // failed.
    for (const Case &c : cases)
        EXPECT_EQ(CheckPanel::needsLayoutFix({c.issue}, "en"), c.offered)
            << c.issue.code << " " << c.issue.lang.value_or("-");
}

// Opens a six-page example book and shows its check panel. The members are declared so that
// example is built before open, which the constructor hands it to.
class CheckPanelTest : public ::testing::Test {
  protected:
    CheckPanelTest() : open(example) { panel = open.show<CheckPanel>(SidePanel::check); }

    BookStore &store() { return *open.store; }
    // Reads back the issue behind each row in row order, so the panel's list compares with
    // shownIssues directly.
    std::vector<Issue> rowIssues() {
        std::vector<Issue> issues;
        for (IssueRow *row : panel->rows())
            issues.push_back(row->issue());
        return issues;
    }

    ExampleBook example{6};
    OpenPanel open;
    CheckPanel *panel = nullptr;
};

TEST_F(CheckPanelTest, CountsEveryEditionAndListsTheShownOne) {
    ASSERT_TRUE(panel);
    const CheckReport &report = store().report();
    // With no errors, the count check below would pass on zeros alone.
    ASSERT_GT(report.errors(), 0);
    // The counts take in every edition's issues from the report, while the rows at first hold only
    // the shown edition's.
    EXPECT_EQ(panel->counts()->text().toStdString(),
              std::to_string(report.errors()) + " to fix \u00b7 " +
                  std::to_string(report.warnings()) + " to look at");
    // The panel opens on "en" with one edition, so the rows must match shownIssues with all set to
    // false.
    EXPECT_EQ(rowIssues(), CheckPanel::shownIssues(report.issues, store().book(), "en", false));
    for (const Issue &each : rowIssues())
        EXPECT_NE(each.lang, "fr");
    EXPECT_TRUE(panel->banner()->isVisible()) << "page 5 does not fit";
    EXPECT_FALSE(panel->allGoodState()->isVisible());

    panel->allEditions()->click();
    // settle lets the rows rebuild after the click before they are read.
    OpenPanel::settle();
    std::vector<Issue> all = rowIssues();
    EXPECT_EQ(all, CheckPanel::shownIssues(report.issues, store().book(), "en", true));
    // At least one fr issue proves the click widened the list beyond the shown edition.
    EXPECT_TRUE(
        std::any_of(all.begin(), all.end(), [](const Issue &each) { return each.lang == "fr"; }));

    // What the check looks at: every rule, closed at first.
    Disclosure *catalogue = panel->catalogue();
    EXPECT_FALSE(catalogue->isOpen());
    // The catalogue's labels are looked up while it is closed, so its content must already hold
    // them.
    QList<QLabel *> labels = catalogue->content()->findChildren<QLabel *>();
    for (const CheckRules::Rule &rule : CheckRules::all)
        EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [&](QLabel *label) {
            return label->text().toStdString() == rule.title;
        })) << rule.code;
}

// A page whose picture file is there but gives no picture, or ends early:
// the panel lists the check's error, naming the file and why.
TEST_F(CheckPanelTest, ListsAPictureThatGivesNoneOrOnlyPart) {
    // The second page in the book's order takes each broken picture in turn.
    const std::string page = store().book().order[1];
    for (const testing::BrokenPicture &broken : testing::unusablePictures()) {
        SCOPED_TRACE(broken.kind);
        testing::writeBroken(broken, example.root() / "images");
        std::string path = std::string("images/") + broken.file;
        Book book = store().book();
        book.pages.get(page)->image = path;
        // The commit starts a fresh check. The test waits for it to end and then settles, so the
        // rows show the new report.
        ASSERT_TRUE(store().commit(book, "A broken picture"));
        ASSERT_TRUE(waitUntil([&] { return !store().checking(); }));
        OpenPanel::settle();
        // The expected issue must equal one row's issue as a whole. Fields not set here keep their
        // defaults.
        EXPECT_THAT(rowIssues(), ::testing::Contains(Issue{
                                     .level = Issue::Level::error,
                                     .code = "picture-missing",
                                     .page = page,
                                     .message = "The picture file " + path +
                                                " cannot be used: " + broken.reason() + "."}));
    }
}

// The main edition is repaired as it is; another is first fitted to one
// text size of its own.
TEST(CheckPanelFixLayout, RepairsTheShownEdition) {
    // ownSize tells whether, after the repair, the book holds a text size of its own for that
    // edition.
    struct Case {
        const char *lang;
        const char *message;
        bool ownSize;
    };
    for (Case c : {Case{"en", "Fixed the layout (English)", false},
                   Case{"fr", "Fixed the layout (French)", true}}) {
        ExampleBook example(6);
        OpenPanel open(example);
        // The edition is set before the panel is shown, so the panel opens on it.
        open.store->setLang(c.lang);
        auto *panel = open.show<CheckPanel>(SidePanel::check);
        // The example overflows in either edition, so the banner is up before the click.
        ASSERT_TRUE(panel->banner()->isVisible()) << c.lang;
        QTest::mouseClick(panel->fixLayoutButton(), Qt::LeftButton);
        EXPECT_EQ(open.store->lastError(), std::nullopt) << c.lang;
        // The repair is a single new version whose message names the edition.
        EXPECT_EQ(open.store->versions().front().message, c.message);
        EXPECT_EQ(open.store->book().sizes.get(c.lang) != nullptr, c.ownSize) << c.lang;
        // Waits for the check that the repair started. needsLayoutFix and the banner then see the
        // repaired book.
        open.waitForCheck();
        EXPECT_FALSE(CheckPanel::needsLayoutFix(open.store->report().issues, c.lang)) << c.lang;
        EXPECT_FALSE(panel->banner()->isVisible()) << c.lang;
    }
}

// A book the check finds nothing in: 24 pages of one sharp plain picture,
// no text.
class CleanBook {
  public:
    CleanBook() {
        Book book;
        book.title["en"] = "Clean";
        book.trim = TrimSize::named("square-8.25");
        fs::create_directories(folder_.path() / "images");
        // A single flat colour at 2600 pixels a side, used for each of the 24 pages.
        QImage picture(2600, 2600, QImage::Format_RGB32);
        picture.fill(QColor(120, 170, 210));
        picture.save(QString::fromStdString((folder_.path() / "images/sky.png").string()));
        for (int n = 1; n <= 24; ++n) {
            // Each page takes a fresh id from the book. All of them point to the same file.
            std::string id = book.newPageID();
            book.pages[id] =
                Page{.id = id, .pageTemplate = Template::picture, .image = "images/sky.png"};
            book.order.push_back(id);
        }
        // Saved to disk, so a BookStore can open the book from root.
        BookIO::save(book, folder_.path());
    }
    const fs::path &root() const { return folder_.path(); }

  private:
    // The book's files last as long as this folder does.
    testing::TemporaryFolder folder_;
};

TEST(CheckPanelEmpty, ChecksThenSaysEveryTextFits) {
    CleanBook clean;
    auto store = std::make_unique<BookStore>(BookSession(clean.root()));
    // Opening the store starts a check; the report is read only once that check has ended.
    ASSERT_TRUE(waitUntil([&] { return !store->checking(); }));
    // On failure, prints the report's text for the book.
    ASSERT_TRUE(store->report().issues.empty()) << store->report().text(store->book());
    CheckPanel panel(*store);
    panel.resize(380, 700);
    panel.show();
    // With no issues, the counts show zeros in the same form as before.
    EXPECT_EQ(panel.counts()->text(), "0 to fix \u00b7 0 to look at");
    EXPECT_TRUE(panel.allGoodState()->isVisible());
    EXPECT_FALSE(panel.checkingState()->isVisible());
    EXPECT_FALSE(panel.banner()->isVisible());
    EXPECT_TRUE(panel.rows().empty());
    QList<QLabel *> texts = panel.allGoodState()->findChildren<QLabel *>();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](QLabel *label) {
        return label->text() == "Every text fits its place on every page.";
    }));

    // Running a command starts a new check at once. The checking state replaces the all-good one
    // until the check ends.
    ASSERT_TRUE(store->run("template 1 cloud", "Page 1: text in a cloud"));
    ASSERT_TRUE(store->checking());
    EXPECT_TRUE(panel.checkingState()->isVisible());
    EXPECT_FALSE(panel.allGoodState()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return !store->checking(); }));
    EXPECT_TRUE(panel.allGoodState()->isVisible());
    store.reset();
}

} // namespace
} // namespace plumet
