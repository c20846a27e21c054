// The picture description and the two-page picture in the page inspector over
// real books: saved as one version, with any text; made, kept separate and
// undone with the page's numbers in the messages.
#include "Panels/PageInspector.hpp"

#include "Desktop/Dialogs.hpp"
#include "Panels/Disclosure.hpp"
#include "Panels/PictureDescription.hpp"
#include "Panels/TwoPagePicture.hpp"
#include "Plumet/Panels/PanelTesting.hpp"
#include "Plumet/Support/ShellTesting.hpp"
#include "Session/BookSession.hpp"

#include "Support/FakeAITools.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace plumet {
namespace {

using testing::ExampleBook;
using testing::OpenPanel;

class PictureViewsTest : public ::testing::Test {
  protected:
    PictureViewsTest() : open(example) { inspector = open.show<PageInspector>(SidePanel::page); }

    BookStore &store() { return *open.store; }
    std::string pageID(std::size_t number) { return store().book().order.at(number - 1); }
    void select(std::size_t number) {
        store().setSelection(pageID(number));
        OpenPanel::settle();
    }
    const Page &page(std::size_t number) { return *store().book().pages.get(pageID(number)); }

    ExampleBook example{5};
    OpenPanel open;
    PageInspector *inspector = nullptr;
};

TEST_F(PictureViewsTest, DescriptionIsSavedWithWhateverItHolds) {
    select(3);
    QPointer<PictureDescription> description = inspector->pictureDescription();
    ASSERT_TRUE(description);
    EXPECT_FALSE(description->group()->isOpen());
    EXPECT_EQ(description->group()->toggle()->text(), "What the picture shows");
    description->group()->toggle()->click();
    EXPECT_TRUE(description->editor()->toPlainText().isEmpty());
    EXPECT_FALSE(description->saveButton()->isVisible()) << "nothing typed yet";

    // Quotes, a line break and the end mark of a text body are the author's.
    const std::string text = "A fox says \"hi\"\n>>>\nsplit 1\n<<<";
    description->editor()->setPlainText(QString::fromStdString(text));
    ASSERT_TRUE(description->saveButton()->isVisible());
    QTest::mouseClick(description->saveButton(), Qt::LeftButton);
    OpenPanel::settle();
    EXPECT_EQ(store().lastError(), std::nullopt);
    EXPECT_EQ(store().versions().front().message, "Page 3: picture description");
    EXPECT_EQ(page(3).picture, text);
    EXPECT_EQ(store().book().order.size(), 5u) << "nothing else ran";

    // The new revision made a new view: closed, with the saved text.
    EXPECT_TRUE(description.isNull());
    description = inspector->pictureDescription();
    ASSERT_TRUE(description);
    EXPECT_FALSE(description->group()->isOpen());
    EXPECT_EQ(description->editor()->toPlainText().toStdString(), text);
    EXPECT_FALSE(description->saveButton()->isVisible());

    // Emptied and saved: an empty description.
    description->group()->toggle()->click();
    description->editor()->clear();
    QTest::mouseClick(description->saveButton(), Qt::LeftButton);
    EXPECT_EQ(page(3).picture, "");

    // Another revision (an answer, a change elsewhere) keeps what is being
    // typed: the same editor, with its words, its focus and its button.
    OpenPanel::settle();
    ASSERT_TRUE(QTest::qWaitForWindowActive(open.host.get(), testing::patientMilliseconds()));
    QPointer<PictureDescription> typing = inspector->pictureDescription();
    typing->group()->toggle()->click();
    typing->editor()->setFocus();
    QTest::keyClicks(typing->editor(), "unsaved");
    ASSERT_TRUE(store().run("template 3 cloud", "Page 3: text in a cloud"));
    OpenPanel::settle();
    ASSERT_TRUE(typing);
    EXPECT_EQ(inspector->pictureDescription(), typing.data());
    QTest::keyClicks(QApplication::focusWidget(), " words");
    EXPECT_EQ(typing->editor()->toPlainText(), "unsaved words");
    EXPECT_TRUE(typing->saveButton()->isVisible());
    EXPECT_EQ(page(3).picture, "") << "nothing is saved unasked";

    // Saved, the next revision makes a new view again.
    QTest::mouseClick(typing->saveButton(), Qt::LeftButton);
    OpenPanel::settle();
    EXPECT_TRUE(typing.isNull());
    EXPECT_EQ(page(3).picture, "unsaved words");
    EXPECT_FALSE(inspector->pictureDescription()->saveButton()->isVisible());
}

// A description the author has not typed into shows the page's description
// as the book has it after any change, whatever road it came by: no Save
// button, nothing asked on leaving, so older words are never offered to be
// saved over the newer ones.
TEST_F(PictureViewsTest, AnUntypedDescriptionFollowsThePage) {
    struct Case {
        const char *name;
        std::function<void()> change;
        const char *shows;
    };
    const Case cases[] = {
        {"an undo of the saved description",
         [this] {
             PictureDescription *typing = inspector->pictureDescription();
             typing->editor()->setPlainText("A fox in the snow.");
             QTest::mouseClick(typing->saveButton(), Qt::LeftButton);
             OpenPanel::settle();
             ASSERT_EQ(page(3).picture, "A fox in the snow.");
             store().undo();
         },
         ""},
        {"a script of the author's",
         [this] { ASSERT_TRUE(store().run("picture 3 <<<\nA bear at the river.\n>>>")); },
         "A bear at the river."},
        {"another program, then a change in the window",
         [this] {
             BookSession(example.root()).run("picture 3 <<<\nAn owl at night.\n>>>");
             ASSERT_TRUE(store().run("template 2 cloud", "Page 2: text in a cloud"));
         },
         "An owl at night."},
    };
    testing::StandInDesktop desktop;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        select(3);
        c.change();
        OpenPanel::settle();
        ASSERT_EQ(store().selection(), pageID(3));
        ASSERT_EQ(page(3).picture, c.shows);
        PictureDescription *description = inspector->pictureDescription();
        ASSERT_TRUE(description);
        EXPECT_EQ(description->editor()->toPlainText().toStdString(), c.shows);
        EXPECT_FALSE(description->typed());
        description->group()->toggle()->click();
        EXPECT_FALSE(description->saveButton()->isVisible());

        // Leaving the page makes no version: the folder's history stays as
        // it was, and the window lists all of it (another program's version
        // too) from the change on.
        const std::vector<Version> history =
            store().session().history().log(BookStore::versionLimit);
        EXPECT_EQ(store().versions(), history);
        desktop.dialogs.saveQuestions.clear();
        select(2);
        EXPECT_TRUE(desktop.dialogs.saveQuestions.empty());
        EXPECT_EQ(store().selection(), pageID(2));
        EXPECT_EQ(store().session().history().log(BookStore::versionLimit), history);
        EXPECT_EQ(store().versions(), history);
        EXPECT_EQ(page(3).picture, c.shows);
    }
}

// Another program (twik, the author's git) changes the description while
// the view shows the older one: the author comes to it to type (a click, a
// key) and the words go onto the description as the book has it now, never
// onto the older words that a save would write back over the newer ones.
TEST_F(PictureViewsTest, TypingIntoTheDescriptionStartsFromTheBookAsItIsNow) {
    struct Case {
        const char *name;
        bool click; // else the key alone
    };
    const Case cases[] = {{"a click, then keys", true},
                          {"a key with the focus already there", false}};
    ASSERT_TRUE(QTest::qWaitForWindowActive(open.host.get(), testing::patientMilliseconds()));
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        select(3);
        PictureDescription *description = inspector->pictureDescription();
        description->group()->toggle()->click();
        if (!c.click)
            description->editor()->setFocus();
        std::string theirs = "An owl at night " + std::to_string(++round) + ".";
        BookSession(example.root()).run("picture 3 <<<\n" + theirs + "\n>>>");

        if (c.click)
            QTest::mouseClick(description->editor()->viewport(), Qt::LeftButton);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), " Stars.");
        OpenPanel::settle();
        description = inspector->pictureDescription();
        ASSERT_TRUE(description);
        EXPECT_EQ(description->editor()->toPlainText().toStdString(), theirs + " Stars.");
        ASSERT_TRUE(description->saveButton()->isVisible());
        QTest::mouseClick(description->saveButton(), Qt::LeftButton);
        OpenPanel::settle();
        EXPECT_EQ(page(3).picture, theirs + " Stars.");
        // The folder's history, as the store's list is read again later.
        std::vector<Version> log = store().session().history().log(2);
        ASSERT_EQ(log.size(), 2u);
        EXPECT_EQ(log.at(0).message, "Page 3: picture description");
        std::optional<Book> before = store().session().bookAt(log.at(1).id);
        ASSERT_TRUE(before);
        EXPECT_EQ(before->pages.get(pageID(3))->picture, theirs)
            << "the other program's version comes just before";
    }
}

// An answer that changes the described page's description and selects
// another page it touched takes the selection away without a view asking
// first: a description nobody typed into is let go, nothing is asked.
TEST(PictureViewsAnswer, AnAnswerMovingTheSelectionAsksNothingOfAnUntypedDescription) {
    if (testing::realAIToolInstalled())
        GTEST_SKIP() << "a real claude or codex is installed";
    testing::FakeAIWorld world; // before the store: its tools are the test's
    world.claudeAnswering("Done.\n```plumet\npicture 3 <<<\nAn owl at night.\n>>>\n"
                          "text 2 text1 en <<<\nA seed.\n>>>\n```");
    ExampleBook example{5};
    OpenPanel open(example);
    auto *inspector = open.show<PageInspector>(SidePanel::page);
    BookStore &store = *open.store;
    const std::vector<std::string> order = store.book().order;
    store.setSelection(order.at(2));
    OpenPanel::settle();
    ASSERT_TRUE(inspector->pictureDescription());
    ASSERT_EQ(inspector->pictureDescription()->pageID(), order.at(2));
    testing::StandInDesktop desktop;

    store.ask("Describe page 3 and shorten page 2.");
    ASSERT_TRUE(testing::waitUntil([&] { return !store.busy(); }));
    OpenPanel::settle();

    ASSERT_EQ(store.versions().front().message, "Claude: Describe page 3 and shorten page 2.");
    EXPECT_EQ(store.book().pages.get(order.at(2))->picture, "An owl at night.");
    EXPECT_EQ(store.selection(), order.at(1)) << "the first page the answer touched";
    EXPECT_TRUE(desktop.dialogs.saveQuestions.empty());
    ASSERT_TRUE(inspector->pictureDescription());
    EXPECT_EQ(inspector->pictureDescription()->pageID(), order.at(1));
    EXPECT_FALSE(inspector->pictureDescription()->typed());
}

// Going to another page or panel with words typed into the description and
// not saved asks first: Save, Don't Save or Cancel. With nothing typed
// nothing is asked.
TEST_F(PictureViewsTest, TypedWordsAreAskedAboutBeforeThePageOrThePanelChanges) {
    using Choice = Dialogs::SaveChoice;
    enum class Leave { page, panel };
    struct Case {
        const char *name;
        const char *typed; // none: nothing typed
        Leave leave;
        std::optional<Choice> answer; // none: the author is not asked
        bool leaves;
        bool saves;
    };
    const Case cases[] = {
        {"nothing typed, another page", nullptr, Leave::page, std::nullopt, true, false},
        {"nothing typed, another panel", nullptr, Leave::panel, std::nullopt, true, false},
        {"another page, Cancel", "A fox.", Leave::page, Choice::cancel, false, false},
        {"another page, Don't Save", "A fox.", Leave::page, Choice::dontSave, true, false},
        {"another page, Save", "A fox.", Leave::page, Choice::save, true, true},
        {"another panel, Cancel", "A bear.", Leave::panel, Choice::cancel, false, false},
        {"another panel, Don't Save", "A bear.", Leave::panel, Choice::dontSave, true, false},
        {"another panel, Save", "A bear.", Leave::panel, Choice::save, true, true},
    };
    testing::StandInDesktop desktop;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        store().setPanel(SidePanel::page);
        select(3);
        ASSERT_EQ(store().selection(), pageID(3));
        std::string before = page(3).picture;
        std::size_t versions = store().versions().size();
        desktop.dialogs.saveQuestions.clear();
        if (c.answer)
            desktop.dialogs.saveChoices = {*c.answer};
        QPointer<PictureDescription> description = inspector->pictureDescription();
        if (c.typed)
            description->editor()->setPlainText(c.typed);

        if (c.leave == Leave::page)
            select(2);
        else
            store().setPanel(SidePanel::history);
        OpenPanel::settle();

        ASSERT_EQ(desktop.dialogs.saveQuestions.size(), c.answer ? 1u : 0u);
        if (c.answer) {
            EXPECT_EQ(desktop.dialogs.saveQuestions.front(),
                      "What you typed in \u201cWhat the picture shows\u201d for page 3 is not "
                      "saved. Save it? If you don't, it is lost.");
        }
        if (c.leave == Leave::page) {
            EXPECT_EQ(store().selection(), c.leaves ? pageID(2) : pageID(3));
        } else {
            EXPECT_EQ(store().panel(), c.leaves ? SidePanel::history : SidePanel::page);
        }
        EXPECT_EQ(store().versions().size(), versions + (c.saves ? 1 : 0));
        EXPECT_EQ(page(3).picture, c.saves ? std::string(c.typed) : before);
        if (!c.leaves) {
            ASSERT_TRUE(description);
            EXPECT_EQ(inspector->pictureDescription(), description.data());
            EXPECT_EQ(description->editor()->toPlainText().toStdString(), c.typed);
            // Let them go for the next case.
            description->editor()->setPlainText(QString::fromStdString(before));
        }
    }
}

// Deleting the page whose description holds typed words asks first, as
// leaving it does: Cancel keeps the page and the words; Don't Save lets the
// words go with it; Save keeps them in the version before the page goes.
TEST_F(PictureViewsTest, DeletingThePageBeingDescribedAsksFirst) {
    using Choice = Dialogs::SaveChoice;
    struct Case {
        const char *name;
        Choice answer;
        bool deletes;
        bool saves;
    };
    const Case cases[] = {
        {"Cancel", Choice::cancel, false, false},
        {"Don't Save", Choice::dontSave, true, false},
        {"Save", Choice::save, true, true},
    };
    testing::StandInDesktop desktop;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        select(3);
        std::string described = pageID(3);
        std::size_t pages = store().book().order.size();
        std::size_t versions = store().versions().size();
        desktop.dialogs.saveQuestions.clear();
        desktop.dialogs.saveChoices = {c.answer};
        QPointer<PictureDescription> description = inspector->pictureDescription();
        description->editor()->setPlainText("A fox under the moon.");

        EXPECT_EQ(store().deletePage(described), c.deletes);
        OpenPanel::settle();

        EXPECT_THAT(desktop.dialogs.saveQuestions,
                    ::testing::ElementsAre("What you typed in \u201cWhat the picture shows\u201d "
                                           "for page 3 is not saved. Save it? If you don't, it "
                                           "is lost."));
        EXPECT_FALSE(store().lastError()) << "nothing is told afterwards";
        EXPECT_EQ(store().book().order.size(), pages - (c.deletes ? 1 : 0));
        EXPECT_EQ(store().versions().size(), versions + (c.deletes ? 1 : 0) + (c.saves ? 1 : 0));
        if (c.saves) {
            ASSERT_GE(store().versions().size(), 2u);
            EXPECT_EQ(store().versions().at(1).message, "Page 3: picture description");
            std::optional<Book> before = store().session().bookAt(store().versions().at(1).id);
            ASSERT_TRUE(before);
            EXPECT_EQ(before->pages.get(described)->picture, "A fox under the moon.");
        }
        if (!c.deletes) {
            ASSERT_TRUE(description);
            EXPECT_EQ(store().selection(), described);
            EXPECT_EQ(description->editor()->toPlainText().toStdString(), "A fox under the moon.");
            description->editor()->setPlainText(QString::fromStdString(page(3).picture));
        }
    }
}

// The page whose description is being typed leaves the book by a road that
// cannot ask first (an undo of its insertion here; an AI answer or another
// program are others): the words have nowhere to go, and the author is told
// them, to copy them.
TEST_F(PictureViewsTest, WordsTypedForAPageThatGoesAreTold) {
    ASSERT_TRUE(store().insertPageAfter(pageID(3)));
    select(4);
    std::string added = pageID(4);
    inspector->pictureDescription()->editor()->setPlainText("A fox under the moon.");
    store().undo();
    OpenPanel::settle();
    ASSERT_FALSE(store().book().pages.get(added));
    ASSERT_TRUE(store().lastError());
    EXPECT_EQ(*store().lastError(),
              "The page you were describing is no longer in the book, so what you typed in "
              "\u201cWhat the picture shows\u201d was not saved:\n\nA fox under the moon.");
    EXPECT_EQ(store().selection(), pageID(1));
    EXPECT_TRUE(inspector->pictureDescription()->editor()->toPlainText().isEmpty());
}

TEST_F(PictureViewsTest, TwoPagePictureMadeKeptSeparateAndUndone) {
    select(2);
    TwoPagePicture *twoPage = inspector->twoPagePicture();
    EXPECT_FALSE(twoPage->suggestion()->isVisible());
    EXPECT_FALSE(twoPage->toggle()->isChecked());
    EXPECT_TRUE(twoPage->toggle()->isEnabled());

    // The check's suggestion: made, or kept separate.
    Book book = store().book();
    book.pages.get(pageID(2))->spreadSuggested = true;
    store().commit(book, "Suggested");
    OpenPanel::settle();
    ASSERT_TRUE(twoPage->suggestion()->isVisible());
    QList<QLabel *> labels = twoPage->suggestion()->findChildren<QLabel *>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel *label) {
        return label->text() ==
               "Pages 2\u20133 share one wide picture. Make it one picture across both pages?";
    }));
    QTest::mouseClick(twoPage->keepSeparateButton(), Qt::LeftButton);
    EXPECT_EQ(store().versions().front().message, "Pages 2\u20133: kept separate");
    EXPECT_FALSE(page(2).spread);
    EXPECT_FALSE(page(2).spreadSuggested);

    store().commit(book, "Suggested again");
    OpenPanel::settle();
    QTest::mouseClick(twoPage->makeButton(), Qt::LeftButton);
    OpenPanel::settle();
    EXPECT_EQ(store().versions().front().message, "Pages 2\u20133: two-page picture");
    EXPECT_EQ(page(2).spread, SpreadSide::left);
    EXPECT_EQ(page(3).spread, SpreadSide::right);
    EXPECT_TRUE(twoPage->toggle()->isChecked());

    // The right half explains where the left one is; switched off there.
    select(3);
    EXPECT_TRUE(twoPage->toggle()->isChecked());
    QList<QLabel *> explanations = twoPage->findChildren<QLabel *>();
    EXPECT_TRUE(std::any_of(explanations.begin(), explanations.end(), [](QLabel *label) {
        return label->text() == "This page shows the right half; the left half is on page 2.";
    }));
    twoPage->toggle()->click();
    EXPECT_EQ(store().versions().front().message, "No longer a two-page picture");
    EXPECT_FALSE(page(2).spread);
    twoPage->toggle()->click();
    EXPECT_EQ(store().versions().front().message, "Two-page picture");
    EXPECT_EQ(page(3).spread, SpreadSide::left);
}

TEST_F(PictureViewsTest, TheLastPageCannotStartATwoPagePicture) {
    select(5);
    TwoPagePicture *twoPage = inspector->twoPagePicture();
    EXPECT_FALSE(twoPage->toggle()->isChecked());
    EXPECT_FALSE(twoPage->toggle()->isEnabled());
    // The last page as a right half stays switchable.
    ASSERT_TRUE(store().run("spread 4 on", "Two-page picture"));
    OpenPanel::settle();
    EXPECT_TRUE(twoPage->toggle()->isChecked());
    EXPECT_TRUE(twoPage->toggle()->isEnabled());
}

} // namespace
} // namespace plumet
