// The page inspector over real books: what it shows of the selected page, and
// the commands its controls run, each one version with its message.
#include "Panels/PageInspector.hpp"

#include "Panels/BlockEditor.hpp"
#include "Panels/ElidedLabel.hpp"
#include "Panels/IssueRow.hpp"
#include "Panels/TwoPagePicture.hpp"
#include "Plumet/Panels/PanelTesting.hpp"
#include "Plumet/Support/ShellTesting.hpp"
#include "Plumet/Support/ToolTipText.hpp"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using testing::ExampleBook;
using ::testing::MatchesRegex;
using testing::messages;
using testing::OpenPanel;
using testing::waitUntil;

// Tests of the page inspector over a six-page example book, opened in an OpenPanel that shows the
// inspector as the right panel would. Each test selects a page through the store, settles the
// event loop, then reads the inspector's widgets or clicks its controls. A control's effect is
// checked through the store: the newest version's message and the page as the book now holds it.
// Selections and commits are followed by a settle so that deferred deletions and relayouts finish
// before any widget is read.
class PageInspectorTest : public ::testing::Test {
  protected:
    PageInspectorTest() : open(example) { inspector = open.show<PageInspector>(SidePanel::page); }

    BookStore &store() { return *open.store; }
    // Page numbers are 1-based positions in the reading order; at() throws for 0 or for a number
    // past the order's end, such as 7 here.
    std::string pageID(std::size_t number) { return store().book().order.at(number - 1); }
    void select(std::size_t number) {
        store().setSelection(pageID(number));
        // Settling lets the inspector rebuild for the new page before the caller reads it.
        OpenPanel::settle();
    }

    // Declared before open because members initialise in declaration order and open's constructor
    // reads this book.
    ExampleBook example{6};
    OpenPanel open;
    PageInspector *inspector = nullptr;
};

TEST_F(PageInspectorTest, ShowsSelectAPageWithoutAPageOfTheBook) {
    ASSERT_TRUE(inspector);
    // Both no selection at all and an ID that names no page of the book must show the placeholder
    // instead of the page's controls.
    for (std::optional<std::string> selection : {std::optional<std::string>(), {"p99"}}) {
        store().setSelection(selection);
        EXPECT_TRUE(inspector->placeholder()->isVisible());
        EXPECT_EQ(inspector->placeholder()->text(), "Select a page");
        EXPECT_FALSE(inspector->title()->isVisible());
        EXPECT_TRUE(inspector->blockEditors().empty());
    }
    select(2);
    EXPECT_FALSE(inspector->placeholder()->isVisible());
    EXPECT_TRUE(inspector->title()->isVisible());
}

TEST_F(PageInspectorTest, HeaderNamesThePageItsSideAndTheTwoPagePicture) {
    struct Case {
        std::size_t number;
        const char *title;
        const char *side;
    };
    // Odd page numbers are right-hand pages and even ones left-hand, as pages 1, 2 and 5 show.
    for (Case c : {Case{1, "Page 1", "right-hand page"}, Case{2, "Page 2", "left-hand page"},
                   Case{5, "Page 5", "right-hand page"}}) {
        select(c.number);
        EXPECT_EQ(inspector->title()->text(), c.title);
        EXPECT_EQ(inspector->side()->text(), c.side);
        EXPECT_FALSE(inspector->twoPageMark()->isVisible());
    }
    // Both halves of a two-page picture carry the mark.
    select(3);
    // Turning the two-page picture on at page 3 pairs it with page 4, so both selections must show
    // the mark.
    ASSERT_TRUE(store().run("spread " + pageID(3) + " on", "Two-page picture"));
    for (std::size_t number : {3, 4}) {
        select(number);
        EXPECT_TRUE(inspector->twoPageMark()->isVisible()) << number;
    }
    // A selected page outside the reading order is page 0, a left-hand page.
    std::string sixth = pageID(6);
    Book book = store().book();
    // Index 5 is the sixth page: it leaves the order but stays among the book's pages, so it can
    // still be selected.
    book.order.erase(book.order.begin() + 5);
    store().commit(book, "Page 6 out of the order");
    store().setSelection(sixth);
    OpenPanel::settle();
    EXPECT_EQ(inspector->title()->text(), "Page 0");
    EXPECT_EQ(inspector->side()->text(), "left-hand page");
}

TEST_F(PageInspectorTest, LayoutPickerRunsTheTemplateCommand) {
    select(2);
    QComboBox *picker = inspector->layoutPicker();
    // The picker's six layouts map index 0 to picture only, 1 to cloud and 4 to left; page 2
    // starts on text at the bottom.
    ASSERT_EQ(picker->count(), 6);
    EXPECT_EQ(picker->itemText(1), "Text in a cloud");
    EXPECT_EQ(picker->currentText(), "Text at the bottom");
    struct Case {
        int index;
        Template chosen;
        const char *message;
    };
    for (Case c : {Case{1, Template::cloud, "Page 2: text in a cloud"},
                   Case{4, Template::left, "Page 2: text on the left"},
                   Case{0, Template::picture, "Page 2: picture only"}}) {
        // setCurrentIndex alone does not emit activated, which Qt sends only for user choices, so
        // the test emits it as a click would.
        picker->setCurrentIndex(c.index);
        emit picker->activated(c.index);
        OpenPanel::settle();
        EXPECT_EQ(store().versions().front().message, c.message);
        EXPECT_EQ(store().book().pages.get(pageID(2))->pageTemplate, c.chosen);
        EXPECT_EQ(inspector->layoutPicker()->currentIndex(), c.index);
    }
    // Choosing what the page has already makes no version.
    std::size_t versions = store().versions().size();
    // Index 0 is picture only, which the last case already set, so no new version may appear.
    emit picker->activated(0);
    EXPECT_EQ(store().versions().size(), versions);
}

TEST_F(PageInspectorTest, ResolutionLineTurnsOrangeOnlyBelow290) {
    struct Case {
        std::optional<double> ppi;
        std::optional<PageInspector::ResolutionLine> line;
    };
    // The number is cut down, not rounded: 299.99 shows 299 and 289.9 shows 289; only values under
    // 290 set the warning flag, and no value, NaN or infinity give no line.
    const Case cases[] = {
        {289.9,
         PageInspector::ResolutionLine{
             "289 pixels per inch in print \u2014 below 300, may print soft", true}},
        {290, PageInspector::ResolutionLine{"290 pixels per inch in print", false}},
        {299.99, PageInspector::ResolutionLine{"299 pixels per inch in print", false}},
        {612.4, PageInspector::ResolutionLine{"612 pixels per inch in print", false}},
        {std::nullopt, std::nullopt},
        {std::nan(""), std::nullopt},
        {HUGE_VAL, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PageInspector::resolutionLine(c.ppi), c.line) << c.ppi.value_or(-1);

    // The sample's pictures print at about 65 pixels per inch.
    select(1);
    // The shown line must match what resolutionLine makes of the report's own value for the
    // English edition; the pattern accepts 64 or 65.
    const PageLayout *layout = store().report().layout(pageID(1), "en");
    ASSERT_TRUE(layout && layout->ppi);
    EXPECT_TRUE(inspector->resolution()->isVisible());
    EXPECT_EQ(inspector->resolution()->text().toStdString(),
              PageInspector::resolutionLine(layout->ppi)->text);
    EXPECT_THAT(inspector->resolution()->text().toStdString(),
                MatchesRegex("6[45] pixels per inch in print — below 300, may print soft"));
}

TEST_F(PageInspectorTest, PictureGroupShowsThePathAndThePerEditionButton) {
    select(2);
    Page page = *store().book().pages.get(pageID(2));
    EXPECT_EQ(inspector->picturePath()->text().toStdString(), *page.image);
    // The main edition has no per-edition picture, so the button is hidden until French is chosen.
    EXPECT_FALSE(inspector->ownPictureButton()->isVisible()) << "the main edition";
    EXPECT_EQ(inspector->promptButton()->text(), "Picture Prompt && ChatGPT\u2026");

    store().setLang("fr");
    OpenPanel::settle();
    EXPECT_TRUE(inspector->ownPictureButton()->isVisible());
    EXPECT_EQ(inspector->ownPictureButton()->text(), "Own picture for French\u2026");

    // A page without a picture: no path, no resolution.
    Book book = store().book();
    book.pages.get(pageID(2))->image.reset();
    store().commit(book, "No picture on page 2");
    // The commit starts a new check, and the resolution line comes from its report, so the test
    // waits for it to end.
    ASSERT_TRUE(waitUntil([&] { return !store().checking(); }));
    OpenPanel::settle();
    EXPECT_EQ(inspector->picturePath()->text(), "No picture yet");
    EXPECT_FALSE(inspector->resolution()->isVisible());

    // The prompt button moves the store to its picture sheet.
    QTest::mouseClick(inspector->promptButton(), Qt::LeftButton);
    EXPECT_EQ(store().sheet(), BookSheet::picture);

    // A file name is shown as it is, also in the tooltip of a long path.
    book = store().book();
    // Markup and an ampersand in the file name must appear as literal characters, not be rendered.
    book.pages.get(pageID(2))->image = "images/<b>sign</b> & co.png";
    store().commit(book, "A picture with an odd name");
    OpenPanel::settle();
    EXPECT_EQ(inspector->picturePath()->text().toStdString(), "images/<b>sign</b> & co.png");
    EXPECT_EQ(testing::shownAsToolTip(inspector->picturePath()->toolTip()).toStdString(),
              "images/<b>sign</b> & co.png");
}

TEST_F(PageInspectorTest, ReplacePicksAPictureForThePageOrForTheEdition) {
    testing::StandInDesktop desktop;
    // A name that would break a command line written from it.
    fs::path picture =
        example.root().parent_path() / (example.root().filename().string() + "-a\" x.png");
    // The copy sits beside the book's folder, with a quote and a space in its name, and is removed
    // at the end.
    fs::copy_file(fs::path(PLUMET_EXAMPLES_DIR) / "a-tiny-seed/images/07.jpg", picture);
    select(3);

    desktop.dialogs.pictures = {picture};
    QTest::mouseClick(inspector->replaceButton(), Qt::LeftButton);
    EXPECT_EQ(store().lastError(), std::nullopt);
    EXPECT_EQ(store().versions().front().message, "Page 3: new picture");
    std::optional<std::string> image = store().book().pages.get(pageID(3))->image;
    ASSERT_TRUE(image);
    // The chosen file is copied into the book, and the stored path is relative to the book's root.
    EXPECT_TRUE(fs::is_regular_file(example.root() / *image));

    // Cancelled: nothing happens.
    std::size_t versions = store().versions().size();
    QTest::mouseClick(inspector->replaceButton(), Qt::LeftButton);
    EXPECT_EQ(store().versions().size(), versions);

    store().setLang("fr");
    OpenPanel::settle();
    desktop.dialogs.pictures = {picture};
    QTest::mouseClick(inspector->ownPictureButton(), Qt::LeftButton);
    EXPECT_EQ(store().versions().front().message, "Page 3: new picture (fr)");
    Page page = *store().book().pages.get(pageID(3));
    EXPECT_TRUE(page.images.get("fr"));
    // A picture for the French edition leaves the main picture as it was.
    EXPECT_EQ(page.image, image);
    // Three dialogs were opened, one per click, the cancelled one included.
    EXPECT_EQ(desktop.dialogs.panels, (std::vector<std::string>{"Picture", "Picture", "Picture"}));
    fs::remove(picture);
}

// Replace… with a file that gives no picture: the window's alert says which
// file and why, and nothing is saved.
TEST_F(PageInspectorTest, ReplaceRefusesAFileThatGivesNoPicture) {
    testing::StandInDesktop desktop;
    select(3);
    const Page before = *store().book().pages.get(pageID(3));
    const std::size_t versions = store().versions().size();
    for (const testing::BrokenPicture &broken : testing::unusablePictures()) {
        SCOPED_TRACE(broken.kind);
        fs::path file = testing::writeBroken(broken, example.root().parent_path() / "chosen");
        // Clearing the error first makes each case's message its own, not a leftover from an
        // earlier file.
        store().setLastError(std::nullopt);
        desktop.dialogs.pictures = {file};
        QTest::mouseClick(inspector->replaceButton(), Qt::LeftButton);
        EXPECT_EQ(store().lastError(), "The picture file " + file.string() +
                                           " cannot be used: " + broken.reason() + ".");
        EXPECT_EQ(store().versions().size(), versions);
        // The page must equal its copy from before the loop, field for field.
        EXPECT_EQ(*store().book().pages.get(pageID(3)), before);
    }
}

TEST_F(PageInspectorTest, AddTextBlockAndSplitPage) {
    select(2);
    ASSERT_EQ(inspector->blockEditors().size(), 1u);
    // A QPointer turns null if the editor is deleted, so the later comparison proves the rebuild
    // kept it.
    QPointer<BlockEditor> first = inspector->blockEditors().front();
    QTest::mouseClick(inspector->addBlockButton(), Qt::LeftButton);
    OpenPanel::settle();
    EXPECT_EQ(store().versions().front().message, "Page 2: new text block");
    ASSERT_EQ(store().book().pages.get(pageID(2))->blocks.size(), 2u);
    std::vector<BlockEditor *> editors = inspector->blockEditors();
    ASSERT_EQ(editors.size(), 2u);
    EXPECT_EQ(editors.front(), first.data()) << "the first block keeps its editor";

    EXPECT_EQ(inspector->splitButton()->toolTip(),
              "What does not fit (or the second half) moves to a new page");
    std::size_t pages = store().book().order.size();
    QTest::mouseClick(inspector->splitButton(), Qt::LeftButton);
    EXPECT_EQ(store().versions().front().message, "Split page 2");
    // Splitting adds exactly one page to the reading order.
    EXPECT_EQ(store().book().order.size(), pages + 1);
}

TEST_F(PageInspectorTest, OnThisPageListsTheIssuesOfTheShownEditionOnly) {
    // Page 5 of the sample does not fit, in English and in French.
    select(5);
    ASSERT_TRUE(inspector->issuesBox()->isVisible());
    // findChildren searches the whole subtree, so rows nested in layouts are found too.
    QList<IssueRow *> rows = inspector->issuesBox()->findChildren<IssueRow *>();
    ASSERT_FALSE(rows.empty());
    for (IssueRow *row : rows)
        EXPECT_NE(row->issue().lang, "fr") << row->issue().message;

    store().setLang("fr");
    OpenPanel::settle();
    rows = inspector->issuesBox()->findChildren<IssueRow *>();
    ASSERT_FALSE(rows.empty());
    for (IssueRow *row : rows)
        EXPECT_NE(row->issue().lang, "en") << row->issue().message;

    // A page whose issues all belong to another edition shows no box.
    Book book = store().book();
    // The French edition chosen above is still shown, so an English-only issue on page 1 must
    // leave the box hidden.
    book.pages.get(pageID(1))->blocks.front().text.insert_or_assign("en", std::string(600, 'x'));
    store().commit(book, "Too long in English");
    // The issue exists only once the check started by the commit has ended.
    ASSERT_TRUE(waitUntil([&] { return !store().checking(); }));
    select(1);
    ASSERT_FALSE(store().report().issuesOf(pageID(1)).empty());
    EXPECT_FALSE(inspector->issuesBox()->isVisible());
}

} // namespace
} // namespace plumet
