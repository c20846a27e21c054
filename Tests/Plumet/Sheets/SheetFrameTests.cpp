// Every sheet as the book window presents it: made anew from the store's
// `sheet`, window-modal at its own size under its title line, and gone,
// with the store's `sheet` cleared, after "Done" or Return.
#include "Sheets/SheetFrame.hpp"

#include "Desktop/Dialogs.hpp"
#include "Plumet/Sheets/SheetsTesting.hpp"
#include "Plumet/Window/WindowTesting.hpp"
#include "Sheets/BookSettingsSheet.hpp"
#include "Sheets/CharactersSheet.hpp"
#include "Sheets/CompareSheet.hpp"
#include "Sheets/EditionsSheet.hpp"
#include "Sheets/ExportSheet.hpp"
#include "Sheets/PictureSheet.hpp"
#include "Sheets/Stepper.hpp"

#include "Panels/HistoryPanel.hpp"
#include "Panels/PageInspector.hpp"
#include "Shell/MenuCommands.hpp"
#include "Window/BookToolbar.hpp"
#include "Window/RightPanel.hpp"

#include "History/HistoryFactory.hpp"
#include "Storage/BookIO.hpp"
#include "Support/TemporaryFolder.hpp"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace plumet {
namespace {

using testing::ExampleBook;
using testing::OpenWindow;
using testing::waitUntil;

// One sheet kind with the Qt class the window should make for it, its title and its fixed size.
struct SheetCase {
    BookSheet sheet;
    const char *type;
    const char *title;
    QSize size;
};

// Six rows, one per sheet kind these tests open. The loops below run over all of them.
const SheetCase sheetCases[] = {
    {BookSheet::characters, "plumet::CharactersSheet", "Characters and Art Style", {680, 620}},
    {BookSheet::picture, "plumet::PictureSheet", "Picture for Page 1", {680, 560}},
    {BookSheet::editions, "plumet::EditionsSheet", "Languages", {640, 470}},
    {BookSheet::exportBook, "plumet::ExportSheet", "Export", {600, 520}},
    {BookSheet::settings, "plumet::BookSettingsSheet", "Book", {560, 560}},
    {BookSheet::compare, "plumet::CompareSheet", "Compare Versions", {720, 600}},
};

TEST(SheetFrame, EachSheetOpensAtItsSizeFromTheStoreAndClosesOnDone) {
    ExampleBook example(3);
    OpenWindow window(example);
    BookStore &store = *window.store;
    for (const SheetCase &c : sheetCases) {
        SCOPED_TRACE(toString(c.sheet));
        // Setting the store's sheet is enough. openSheet then returns the dialog the window made
        // for it.
        store.setSheet(c.sheet);
        QPointer<QDialog> sheet = window.content->openSheet();
        ASSERT_TRUE(sheet);
        // Qt class names include the namespace, hence "plumet::".
        EXPECT_STREQ(sheet->metaObject()->className(), c.type);
        ASSERT_TRUE(waitUntil([&] { return sheet->isVisible(); }));
        EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
        // A fixed size: the current, minimum and maximum sizes are all the same.
        EXPECT_EQ(sheet->size(), c.size);
        EXPECT_EQ(sheet->minimumSize(), c.size);
        EXPECT_EQ(sheet->maximumSize(), c.size);
        // Every sheet is a SheetFrame, so the title and Done come from the frame.
        auto *frame = qobject_cast<SheetFrame *>(sheet.data());
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->titleLabel()->text().toStdString(), c.title);
        EXPECT_EQ(frame->titleLabel()->textFormat(), Qt::PlainText);
        EXPECT_EQ(frame->doneButton()->text(), "Done");
        // Done is the default button, so Return presses it.
        EXPECT_TRUE(frame->doneButton()->isDefault());
        // A title, a name or a note holding "<b>" reads as typed.
        for (QLabel *label : sheet->findChildren<QLabel *>()) {
            if (!label->text().isEmpty()) {
                EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
            }
        }

        // Done clears the store's sheet, and the window then deletes the dialog, so the QPointer
        // turns null.
        frame->doneButton()->click();
        EXPECT_EQ(store.sheet(), std::nullopt);
        ASSERT_TRUE(waitUntil([&] { return sheet.isNull(); }))
            << "the sheet is made anew each time";
        // Nothing is presented once the sheet is gone.
        EXPECT_EQ(window.content->openSheet(), nullptr);
    }
}

TEST(SheetFrame, ReturnClosesAndClearingTheStoresSheetClosesToo) {
    ExampleBook example(2);
    OpenWindow window(example);
    BookStore &store = *window.store;

    store.setSheet(BookSheet::exportBook);
    QPointer<QDialog> sheet = window.content->openSheet();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(waitUntil([&] { return sheet->isVisible(); }));
    // Return on the sheet presses the default Done, with the same result as clicking it.
    QTest::keyClick(sheet, Qt::Key_Return);
    EXPECT_EQ(store.sheet(), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return sheet.isNull(); }));

    store.setSheet(BookSheet::compare);
    sheet = window.content->openSheet();
    ASSERT_TRUE(sheet);
    // Clearing the store's sheet closes the dialog without Done.
    store.setSheet(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return sheet.isNull(); }));
}

// Every road to a sheet sets the store's `sheet`; the window presents it.
TEST(SheetFrame, EachSheetOpensFromTheToolbarTheMenusAndThePanels) {
    ExampleBook example(2);
    // The page panel is open, so the page inspector, and its button to the picture sheet, are in
    // the right panel.
    OpenWindow window(example, SidePanel::page);
    BookStore &store = *window.store;
    // Runs one way of asking, reads the class of the sheet presented (or "none"), then clears the
    // store's sheet and waits for it to go, so the next ask starts with no sheet.
    auto opened = [&](const std::function<void()> &ask) -> std::string {
        ask();
        QPointer<QDialog> sheet = window.content->openSheet();
        if (!sheet)
            return "none";
        std::string type = sheet->metaObject()->className();
        store.setSheet(std::nullopt);
        waitUntil([&] { return sheet.isNull(); });
        return type;
    };

    // The toolbar reaches four of the six sheets.
    BookToolbar *toolbar = window.content->toolbar();
    EXPECT_EQ(opened([&] { toolbar->languagesAction()->trigger(); }), "plumet::EditionsSheet");
    EXPECT_EQ(opened([&] { toolbar->charactersAction()->trigger(); }), "plumet::CharactersSheet");
    EXPECT_EQ(opened([&] { toolbar->bookAction()->trigger(); }), "plumet::BookSettingsSheet");
    EXPECT_EQ(opened([&] { toolbar->exportAction()->trigger(); }), "plumet::ExportSheet");

    // The menu command reaches every sheet kind in the table.
    for (const SheetCase &c : sheetCases)
        EXPECT_EQ(opened([&] { MenuCommands::openSheet(&store, c.sheet); }), c.type);

    auto *inspector = window.content->rightPanel()->panelView()->findChild<PageInspector *>();
    ASSERT_TRUE(inspector);
    EXPECT_EQ(opened([&] { inspector->promptButton()->click(); }), "plumet::PictureSheet");
    // The history panel must be shown before its compare button can be found.
    store.setPanel(SidePanel::history);
    auto *history = window.content->rightPanel()->panelView()->findChild<HistoryPanel *>();
    ASSERT_TRUE(history);
    EXPECT_EQ(opened([&] { history->compareButton()->click(); }), "plumet::CompareSheet");
}

// Whether the author can get at a part of a sheet: it lies within the
// sheet, or within a scroll area that lies within it, across the width the
// area shows when it does not scroll sideways (it may scroll up and down).
bool withinReach(QWidget *part, QWidget *sheet) {
    // The part's rectangle in the sheet's coordinates.
    QRect rect(part->mapTo(sheet, QPoint()), part->size());
    // Walks up from the part. The first scroll area whose content holds the part decides the
    // answer.
    for (QWidget *up = part->parentWidget(); up && up != sheet; up = up->parentWidget()) {
        auto *area = qobject_cast<QScrollArea *>(up);
        // An area whose content does not hold the part is passed over, for example when the part
        // is one of the area's own scroll bars.
        if (!area || area->widget() == nullptr || !area->widget()->isAncestorOf(part))
            continue;
        // The viewport is the part of the area that shows, in the sheet's coordinates.
        QRect shown(area->viewport()->mapTo(sheet, QPoint()), area->viewport()->size());
        // Sideways, the part must fit inside the viewport's width unless the area can scroll
        // sideways. Height never counts, because the area can scroll up and down.
        bool across = area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff ||
                      (rect.left() >= shown.left() && rect.right() <= shown.right());
        // The area itself must then be in reach, so nested areas are checked one by one. A part at
        // x 500–700 in a viewport at x 20–580 with the sideways bar always off is out of reach.
        return across && withinReach(area, sheet);
    }
    // Outside any scroll area, the part must lie wholly inside the sheet's rectangle.
    return sheet->rect().contains(rect);
}

// The controls and texts of a sheet that the author cannot get at.
std::vector<std::string> outOfReach(QDialog *sheet) {
    std::vector<std::string> parts;
    for (QWidget *part : sheet->findChildren<QWidget *>()) {
        // Parts hidden within the sheet are never counted.
        if (!part->isVisibleTo(sheet))
            continue;
        std::string name;
        // Buttons are named by their text and their accessible name together, so a button with an
        // icon and no text still gets a name.
        if (auto *button = qobject_cast<QAbstractButton *>(part))
            name = "button " + Desktop::toUTF8(button->text() + button->accessibleName());
        else if (auto *label = qobject_cast<QLabel *>(part); label && !label->text().isEmpty())
            name = "text " + Desktop::toUTF8(label->text().left(40));
        else if (qobject_cast<QLineEdit *>(part) && !qobject_cast<QComboBox *>(part->parent()))
            name = "field " + Desktop::toUTF8(qobject_cast<QLineEdit *>(part)->placeholderText());
        else if (qobject_cast<QComboBox *>(part) || qobject_cast<QPlainTextEdit *>(part))
            name = part->metaObject()->className();
        // Widgets given no name, such as containers and empty labels, are not checked.
        if (!name.empty() && !withinReach(part, sheet))
            parts.push_back(name);
    }
    return parts;
}

// With seventeen editions and characters whose ids are long, every control
// and text of every sheet can still be reached at the sheet's size.
TEST(SheetFrame, EverythingIsWithinReachWithSeventeenEditions) {
    // Seventeen editions, enough to fill any list of languages a sheet shows.
    const std::vector<std::string> langs = {"en", "fr", "xh", "de", "es", "it", "pt", "nl", "sv",
                                            "da", "fi", "pl", "cs", "ru", "uk", "tr", "ja"};
    ExampleBook example(3, langs);
    OpenWindow window(example);
    BookStore &store = *window.store;
    Book book = store.book();
    // The second id is 57 characters long. Each character's names are the id's first 12
    // characters, such as "the_grandmot", and just "fox" for the short one.
    for (const char *id : {"fox", "the_grandmother_who_planted_the_first_tree_of_the_village"}) {
        CharacterSpec character{.id = id, .look = "Small and brave."};
        for (const std::string &lang : langs)
            character.names.insert_or_assign(lang, std::string(id).substr(0, 12));
        book.characters.push_back(character);
    }
    // One commit for both characters, before any sheet is opened.
    store.commit(book, "Characters");
    for (const SheetCase &c : sheetCases) {
        SCOPED_TRACE(toString(c.sheet));
        store.setSheet(c.sheet);
        QPointer<QDialog> sheet = window.content->openSheet();
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(waitUntil([&] { return sheet->isVisible(); }));
        // The layout is activated and events are run so geometry is final before the size and
        // positions are measured.
        sheet->layout()->activate();
        QCoreApplication::processEvents();
        // The sheet keeps its fixed size however much it holds.
        EXPECT_EQ(sheet->size(), c.size);
        // An empty list means every named control and text can be reached.
        EXPECT_EQ(outOfReach(sheet), std::vector<std::string>{});
        store.setSheet(std::nullopt);
        ASSERT_TRUE(waitUntil([&] { return sheet.isNull(); }));
    }
}

// "Done" saves nothing: the edits in a sheet go with it, once the author
// lets typed words go.
TEST(SheetFrame, DoneAfterEditsWithoutSavingChangesNothing) {
    ExampleBook example(2);
    OpenWindow window(example);
    testing::StandInDesktop desktop;
    // One "Don't Save" is queued for the characters sheet's question.
    desktop.dialogs.saveChoices = {Dialogs::SaveChoice::dontSave};
    BookStore &store = *window.store;
    Book before = store.book();
    std::size_t versions = store.versions().size();

    store.setSheet(BookSheet::characters);
    auto *characters = qobject_cast<CharactersSheet *>(window.content->openSheet());
    ASSERT_TRUE(characters);
    characters->artEditor()->setPlainText("Soft watercolours.");
    characters->addCharacter();
    // The art style and the added character count as typed, so Done asks once.
    characters->doneButton()->click();
    EXPECT_EQ(desktop.dialogs.saveQuestions.size(), 1u);

    store.setSheet(BookSheet::settings);
    auto *settings = qobject_cast<BookSettingsSheet *>(window.content->openSheet());
    ASSERT_TRUE(settings);
    // A stepped size is not typing, so this Done asks nothing.
    settings->sizeStepper()->stepUp();
    settings->doneButton()->click();

    // Neither sheet changed the book, and no version was made.
    EXPECT_EQ(store.book(), before);
    EXPECT_EQ(store.versions().size(), versions);

    // The next presentation starts again from the book.
    store.setSheet(BookSheet::characters);
    characters = qobject_cast<CharactersSheet *>(window.content->openSheet());
    ASSERT_TRUE(characters);
    // The new sheet shows the book's art style and no characters, because the example book has
    // none.
    EXPECT_EQ(characters->art(), before.artStyle);
    EXPECT_TRUE(characters->characters().empty());
    characters->doneButton()->click();
}

// The characters sheet closed with words typed and not saved asks first,
// however it is closed; with nothing typed it closes at once. Return in a
// name field never closes it over typed words.
TEST(SheetFrame, TheCharactersSheetAsksBeforeTypedWordsGo) {
    using Choice = Dialogs::SaveChoice;
    // lookOfALostCharacter: a look is typed for a character, and the book then loses that
    // character.
    enum class Typed { nothing, blankCharacter, newCharacter, artStyle, lookOfALostCharacter };
    enum class Close { done, returnInName, escape, storeClears };
    struct Case {
        const char *name;
        Typed typed;
        Close close;
        // closes: whether the sheet goes. saves: whether one version "Characters and art style" is
        // made.
        std::optional<Choice> answer; // none: the author is not asked
        bool closes;
        bool saves;
    };
    // A blank added character counts as nothing typed. Return in a name never asks and never
    // closes over typed words. Saving the look of a lost character keeps the sheet open and makes
    // no version.
    const Case cases[] = {
        {"nothing typed, Done", Typed::nothing, Close::done, std::nullopt, true, false},
        {"nothing typed, Return in a name", Typed::nothing, Close::returnInName, std::nullopt, true,
         false},
        {"a blank character, Done", Typed::blankCharacter, Close::done, std::nullopt, true, false},
        {"a new character, Done, Cancel", Typed::newCharacter, Close::done, Choice::cancel, false,
         false},
        {"a new character, Done, Don't Save", Typed::newCharacter, Close::done, Choice::dontSave,
         true, false},
        {"a new character, Done, Save", Typed::newCharacter, Close::done, Choice::save, true, true},
        {"a new character, Return in its name", Typed::newCharacter, Close::returnInName,
         std::nullopt, false, false},
        {"an art style, Escape, Cancel", Typed::artStyle, Close::escape, Choice::cancel, false,
         false},
        {"an art style, Escape, Save", Typed::artStyle, Close::escape, Choice::save, true, true},
        {"an art style, the window's sheet cleared, Cancel", Typed::artStyle, Close::storeClears,
         Choice::cancel, false, false},
        {"an art style, the window's sheet cleared, Don't Save", Typed::artStyle,
         Close::storeClears, Choice::dontSave, true, false},
        {"a look of a character the book lost, Done, Save", Typed::lookOfALostCharacter,
         Close::done, Choice::save, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh book and window for each case, so no case sees another's typing or versions.
        ExampleBook example(2);
        OpenWindow window(example);
        testing::StandInDesktop desktop;
        if (c.answer)
            desktop.dialogs.saveChoices = {*c.answer};
        BookStore &store = *window.store;
        Book book = store.book();
        // The book starts with a fox, so the fox is box 0 and an added character is box 1.
        book.characters = {CharacterSpec{.id = "fox", .look = "A red fox."}};
        store.commit(book, "A fox");
        std::size_t versions = store.versions().size();

        store.setSheet(BookSheet::characters);
        QPointer<CharactersSheet> sheet =
            qobject_cast<CharactersSheet *>(window.content->openSheet());
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(waitUntil([&] { return sheet->isVisible(); }));
        switch (c.typed) {
        case Typed::nothing:
            break;
        case Typed::blankCharacter:
            sheet->addButton()->click();
            break;
        case Typed::newCharacter: {
            sheet->addButton()->click();
            QLineEdit *name = sheet->characterBoxes().at(1)->findChild<QLineEdit *>();
            name->setFocus();
            // keyClicks types key by key, as the author would.
            QTest::keyClicks(name, "Mother");
            QTest::keyClicks(sheet->characterBoxes().at(1)->findChild<QPlainTextEdit *>(),
                             "A tall woman.");
            break;
        }
        case Typed::artStyle:
            QTest::keyClicks(sheet->artEditor(), "Soft pencil.");
            break;
        case Typed::lookOfALostCharacter: {
            // A look is typed for the fox, then a version without the fox is committed. That
            // commit is counted in versions.
            QTest::keyClicks(sheet->characterBoxes().at(0)->findChild<QPlainTextEdit *>(), "!");
            Book lost = store.book();
            lost.characters.clear();
            store.commit(lost, "No fox");
            ++versions;
            break;
        }
        }
        // What the sheet holds before closing, compared later with the open sheet or with the
        // saved book.
        std::string typedArt = sheet->art();
        std::vector<CharacterSpec> typedCharacters = sheet->characters();
        // Done is the default exactly when closing neither asks nor is refused. For "a blank
        // character, Done" that is !nullopt && true, so it is the default.
        EXPECT_EQ(sheet->doneButton()->isDefault(), !c.answer && c.closes)
            << "Return presses Done only with nothing typed";

        switch (c.close) {
        case Close::done:
            sheet->doneButton()->click();
            break;
        case Close::returnInName: {
            QLineEdit *name = sheet->characterBoxes().back()->findChild<QLineEdit *>();
            name->setFocus();
            QTest::keyClick(name, Qt::Key_Return);
            break;
        }
        case Close::escape:
            QTest::keyClick(sheet, Qt::Key_Escape);
            break;
        case Close::storeClears:
            store.setSheet(std::nullopt);
            break;
        }
        // Lets queued events run, so a close or deletion started above can happen.
        QCoreApplication::processEvents();

        std::vector<std::string> asked;
        // The question is asked once, only in the cases with a queued answer.
        if (c.answer)
            asked.push_back("What you typed for the characters and the art style is not saved. "
                            "Save it? If you don't, it is lost.");
        EXPECT_EQ(desktop.dialogs.saveQuestions, asked);
        if (c.closes) {
            EXPECT_TRUE(waitUntil([&] { return sheet.isNull(); }));
            EXPECT_EQ(store.sheet(), std::nullopt);
        } else {
            // A refused close leaves the same sheet presented and the store's sheet unchanged,
            // with the words typed kept.
            ASSERT_TRUE(sheet);
            EXPECT_TRUE(sheet->isVisible());
            EXPECT_EQ(window.content->openSheet(), sheet.data());
            EXPECT_EQ(store.sheet(), BookSheet::characters);
            EXPECT_EQ(sheet->art(), typedArt) << "the words typed stay";
            EXPECT_EQ(sheet->characters(), typedCharacters);
        }
        // A save adds exactly one version. Otherwise the count is unchanged, apart from the commit
        // counted earlier.
        EXPECT_EQ(store.versions().size(), versions + (c.saves ? 1 : 0));
        if (c.saves) {
            // Versions are newest first.
            EXPECT_EQ(store.versions().front().message, "Characters and art style");
            EXPECT_EQ(store.book().artStyle, typedArt);
            EXPECT_EQ(store.book().characters, typedCharacters);
        }
        // A sheet still open is deleted here. For the ones that closed, the QPointer is null.
        if (sheet)
            delete sheet.data();
    }
}

// The book settings sheet closed with a title typed and not applied asks
// first, however it is closed; "Save" applies the sheet as its own button
// does. With no title typed (a choice in a picker or a stepper is no typing)
// it closes at once, and Return in the title closes it only then.
TEST(SheetFrame, TheBookSettingsSheetAsksBeforeATypedTitleGoes) {
    using Choice = Dialogs::SaveChoice;
    // titleTypedBack ends where the book's title stands. titleTakenElsewhere ends at a title the
    // book now has. Neither leaves anything to lose.
    enum class Typed {
        nothing,
        sizeStepped,
        titleTypedBack,
        titleTakenElsewhere,
        titleApplied,
        title,
        titleAndFont,
        titleUnsavable
    };
    // storeClears closes by clearing the store's sheet, as another part of the window would.
    enum class Close { done, returnInTitle, escape, storeClears };
    struct Case {
        const char *name;
        Typed typed;
        Close close;
        std::optional<Choice> answer; // none: the author is not asked
        bool closes;
        bool saves;
    };
    // A stepped size, a title typed back, a title the book took and a title already applied all
    // close without asking. An unsavable title keeps the sheet open and saves nothing.
    const Case cases[] = {
        {"nothing typed, Done", Typed::nothing, Close::done, std::nullopt, true, false},
        {"nothing typed, Return in the title", Typed::nothing, Close::returnInTitle, std::nullopt,
         true, false},
        {"a text size stepped, Done", Typed::sizeStepped, Close::done, std::nullopt, true, false},
        {"a title typed back to the book's, Return in it", Typed::titleTypedBack,
         Close::returnInTitle, std::nullopt, true, false},
        {"a title the book took meanwhile, Return in it", Typed::titleTakenElsewhere,
         Close::returnInTitle, std::nullopt, true, false},
        {"a title applied, Return in it", Typed::titleApplied, Close::returnInTitle, std::nullopt,
         true, true},
        {"a title, Done, Cancel", Typed::title, Close::done, Choice::cancel, false, false},
        {"a title, Done, Don't Save", Typed::title, Close::done, Choice::dontSave, true, false},
        {"a title, Done, Save", Typed::title, Close::done, Choice::save, true, true},
        {"a title, Return in it", Typed::title, Close::returnInTitle, std::nullopt, false, false},
        {"a title, Escape, Cancel", Typed::title, Close::escape, Choice::cancel, false, false},
        {"a title, Escape, Save", Typed::title, Close::escape, Choice::save, true, true},
        {"a title, the window's sheet cleared, Cancel", Typed::title, Close::storeClears,
         Choice::cancel, false, false},
        {"a title, the window's sheet cleared, Don't Save", Typed::title, Close::storeClears,
         Choice::dontSave, true, false},
        {"a title and a font, Done, Save", Typed::titleAndFont, Close::done, Choice::save, true,
         true},
        {"a title the book cannot take, Done, Save", Typed::titleUnsavable, Close::done,
         Choice::save, false, false},
    };
    const std::string typedTitle = "The Seed That Slept";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ExampleBook example(2);
        OpenWindow window(example);
        testing::StandInDesktop desktop;
        if (c.answer)
            desktop.dialogs.saveChoices = {*c.answer};
        BookStore &store = *window.store;
        // The book before any edit, compared at the end. titleTakenElsewhere also commits it.
        Book before = store.book();
        std::size_t versions = store.versions().size();

        store.setSheet(BookSheet::settings);
        QPointer<BookSettingsSheet> sheet =
            qobject_cast<BookSettingsSheet *>(window.content->openSheet());
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(waitUntil([&] { return sheet->isVisible(); }));
        QLineEdit *title = sheet->titleField();
        // The title field takes focus first, so the keys typed below land in it.
        title->setFocus();
        switch (c.typed) {
        case Typed::nothing:
            break;
        case Typed::sizeStepped:
            // The stepper's button changes the size without any typing.
            sheet->sizeStepper()->upButton()->click();
            break;
        case Typed::titleTypedBack:
            // One key typed and removed leaves the field as it was.
            QTest::keyClicks(title, "!");
            QTest::keyClick(title, Qt::Key_Backspace);
            break;
        case Typed::titleTakenElsewhere: {
            // Selecting all first makes the typed title replace the old one.
            title->selectAll();
            QTest::keyClicks(title, QString::fromStdString(typedTitle));
            // The same title saved meanwhile by another writer: nothing
            // typed is left to lose.
            before.title.insert_or_assign("en", typedTitle);
            // Since before now holds the typed title, the later check that the book is unchanged
            // compares against this committed title.
            store.commit(before, "Title");
            ++versions;
            break;
        }
        case Typed::titleApplied:
            title->selectAll();
            QTest::keyClicks(title, QString::fromStdString(typedTitle));
            // Apply saves the title with the other settings, so the case counts one saved version.
            sheet->applyButton()->click();
            break;
        case Typed::titleAndFont:
            // Item 3 of the font picker, which the saved style below reads as Pangolin, picked
            // with activated sent by hand.
            sheet->fontPicker()->setCurrentIndex(3);
            emit sheet->fontPicker()->activated(3);
            [[fallthrough]];
        case Typed::title:
            title->selectAll();
            QTest::keyClicks(title, QString::fromStdString(typedTitle));
            break;
        case Typed::titleUnsavable: {
            title->selectAll();
            QTest::keyClicks(title, QString::fromStdString(typedTitle));
            // A page file damaged by hand meanwhile: the book cannot be
            // saved until it is mended.
            std::filesystem::path page =
                example.root() / "pages" / (store.book().order.back() + ".yaml");
            // The last page's file is overwritten with text that is not a valid page.
            testing::writeFile(page, "id: [this is no page\n");
            break;
        }
        }
        // The title as shown before closing, compared later if the sheet stays open.
        std::string shownTitle = Desktop::toUTF8(title->text());
        // Done is the default only when closing neither asks nor is refused.
        EXPECT_EQ(sheet->doneButton()->isDefault(), !c.answer && c.closes)
            << "Return presses Done only with no title typed";

        switch (c.close) {
        case Close::done:
            sheet->doneButton()->click();
            break;
        case Close::returnInTitle:
            title->setFocus();
            QTest::keyClick(title, Qt::Key_Return);
            break;
        case Close::escape:
            QTest::keyClick(sheet, Qt::Key_Escape);
            break;
        case Close::storeClears:
            store.setSheet(std::nullopt);
            break;
        }
        QCoreApplication::processEvents();

        std::vector<std::string> asked;
        if (c.answer)
            asked.push_back("The title you typed for the English edition is not applied. Save it "
                            "with the sheet's other settings, as \u201cApply to the Whole "
                            "Book\u201d does? If you don't, it is lost.");
        EXPECT_EQ(desktop.dialogs.saveQuestions, asked);
        if (c.closes) {
            EXPECT_TRUE(waitUntil([&] { return sheet.isNull(); }));
            EXPECT_EQ(store.sheet(), std::nullopt);
        } else {
            ASSERT_TRUE(sheet);
            EXPECT_TRUE(sheet->isVisible());
            EXPECT_EQ(window.content->openSheet(), sheet.data());
            EXPECT_EQ(store.sheet(), BookSheet::settings);
            EXPECT_EQ(Desktop::toUTF8(sheet->titleField()->text()), shownTitle)
                << "the words typed stay";
            EXPECT_EQ(sheet->title(), shownTitle);
        }
        // A failed save is reported in lastError, and the store's list of versions matches the
        // history read back from disk.
        if (c.typed == Typed::titleUnsavable) {
            EXPECT_TRUE(store.lastError()) << "the failed save is told";
            // The page damaged by hand is kept in a version before anything
            // is written over it, and the list shows the history as it is.
            std::vector<Version> history =
                HistoryFactory::open(example.root(), true)->log(BookStore::versionLimit);
            EXPECT_EQ(testing::messages(store.versions()), testing::messages(history));
            EXPECT_EQ(store.versions(), history);
            EXPECT_NE(history.front().message, "Book style: Andika 18 pt") << "nothing saved";
        } else {
            // Outside the unsavable case, a save adds exactly one version.
            EXPECT_EQ(store.versions().size(), versions + (c.saves ? 1 : 0));
        }
        if (c.saves) {
            // The book is read back from disk to show that the title and font were written.
            Book saved = BookIO::load(example.root());
            // The version's message names the font and the size. It reads Pangolin only when a
            // font was picked.
            EXPECT_EQ(store.versions().front().message, c.typed == Typed::titleAndFont
                                                            ? "Book style: Pangolin 18 pt"
                                                            : "Book style: Andika 18 pt");
            EXPECT_EQ(saved.titleFor("en"), typedTitle);
            EXPECT_EQ(saved.style.font, c.typed == Typed::titleAndFont ? "Pangolin" : "Andika");
        } else if (c.typed != Typed::titleUnsavable) {
            EXPECT_EQ(store.book(), before);
        }
        // A sheet still open is deleted before the next case.
        if (sheet)
            delete sheet.data();
    }
}

} // namespace
} // namespace plumet
