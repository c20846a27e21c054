// The characters sheet over real books: the art style and the characters
// loaded, edited and saved as one version, new ids, ids that repeat, and
// learning from the pictures through the fake `codex`.
#include "Sheets/CharactersSheet.hpp"

#include "Plumet/Sheets/SheetsTesting.hpp"
#include "Sheets/LearningRun.hpp"

#include "Storage/BookIO.hpp"
#include "Support/ScriptedAITool.hpp"
#include "Support/TestDeadline.hpp"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::waitUntil;

std::vector<std::string> idsOf(const std::vector<CharacterSpec> &characters) {
    std::vector<std::string> ids;
    for (const CharacterSpec &character : characters)
        ids.push_back(character.id);
    return ids;
}

class CharactersSheetTest : public testing::SheetTest {
  protected:
    // Wangari in a yellow dress, and her mother, as one version.
    void giveTheBookWangari() {
        Book book = store.book();
        CharacterSpec wangari{.id = "wangari", .look = "A girl in a YELLOW dress."};
        wangari.names.insert_or_assign("en", "Wangari");
        CharacterSpec mother{.id = "mother", .look = "A tall woman."};
        mother.names.insert_or_assign("en", "Mother");
        book.characters = {wangari, mother};
        store.commit(book, "Wangari");
    }
    const CharacterSpec &inBook(const std::string &id) const {
        for (const CharacterSpec &character : store.book().characters) {
            if (character.id == id)
                return character;
        }
        throw std::runtime_error("no character " + id);
    }
    // The fields of the character at that place of the sheet.
    static QLineEdit *nameField(CharactersSheet &sheet, std::size_t index, int edition) {
        return sheet.characterBoxes().at(index)->findChildren<QLineEdit *>().at(edition);
    }
    static QPlainTextEdit *lookEditor(CharactersSheet &sheet, std::size_t index) {
        return sheet.characterBoxes().at(index)->findChild<QPlainTextEdit *>();
    }
    static void typeName(CharactersSheet &sheet, std::size_t index, int edition,
                         const QString &name) {
        QLineEdit *field = nameField(sheet, index, edition);
        field->setText(name);
        emit field->textEdited(name);
    }

    // The book gets a fox with names in English and German (not an
    // edition) and a style, as one version.
    void giveTheBookAFox() {
        Book book = store.book();
        book.artStyle = "Ink and wash.";
        CharacterSpec fox{.id = "fox", .look = "A red fox."};
        fox.names.insert_or_assign("en", "Fox");
        fox.names.insert_or_assign("de", "Fuchs");
        book.characters.push_back(fox);
        store.commit(book, "A fox");
    }
};

TEST_F(CharactersSheetTest, ShowsTheBooksCharactersWithANameFieldPerEdition) {
    giveTheBookAFox();
    CharactersSheet sheet(store, nullptr);
    EXPECT_EQ(sheet.art(), "Ink and wash.");
    EXPECT_EQ(sheet.artEditor()->toPlainText(), "Ink and wash.");
    std::vector<QGroupBox *> boxes = sheet.characterBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    QList<QLineEdit *> names = boxes[0]->findChildren<QLineEdit *>();
    ASSERT_EQ(names.size(), 2) << "one field per edition, in the book's order";
    EXPECT_EQ(names[0]->text(), "Fox");
    EXPECT_EQ(names[0]->placeholderText(), "English");
    EXPECT_EQ(names[1]->text(), "");
    EXPECT_EQ(names[1]->placeholderText(), "French");
    EXPECT_EQ(names[0]->width(), 130);
    EXPECT_EQ(boxes[0]->findChild<QPlainTextEdit *>()->toPlainText(), "A red fox.");

    // Typed names and looks go to the copy; a name under another code stays.
    names[1]->setText("Renard");
    emit names[1]->textEdited("Renard");
    boxes[0]->findChild<QPlainTextEdit *>()->setPlainText("A small red fox.");
    sheet.artEditor()->setPlainText("Soft watercolours.");
    click(sheet.saveButton());
    EXPECT_EQ(store.versions().front().message, "Characters and art style");
    EXPECT_EQ(store.book().artStyle, "Soft watercolours.");
    const CharacterSpec &fox = store.book().characters.at(0);
    EXPECT_EQ(*fox.names.get("fr"), "Renard");
    EXPECT_EQ(*fox.names.get("de"), "Fuchs");
    EXPECT_EQ(fox.look, "A small red fox.");
    EXPECT_EQ(BookIO::load(example.root()), store.book()) << "saved to the folder";

    // Saving again without a change makes no version.
    std::size_t versions = store.versions().size();
    click(sheet.saveButton());
    EXPECT_EQ(store.versions().size(), versions);

    // An emptied name stays as an empty name.
    names[0]->clear();
    emit names[0]->textEdited("");
    click(sheet.saveButton());
    ASSERT_TRUE(store.book().characters.at(0).names.get("en"));
    EXPECT_EQ(*store.book().characters.at(0).names.get("en"), "");
}

TEST_F(CharactersSheetTest, NewCharactersGetIdsNoOtherHas) {
    CharactersSheet sheet(store, nullptr);
    EXPECT_TRUE(sheet.characterBoxes().empty());
    click(sheet.addButton());
    click(sheet.addButton());
    EXPECT_THAT(idsOf(sheet.characters()), ElementsAre("character1", "character2"));
    ASSERT_EQ(sheet.characterBoxes().size(), 2u);
    EXPECT_EQ(sheet.characterBoxes()[1]->findChild<QLabel *>()->text(), "character2");

    // With the first gone, the count plus one names the second again.
    sheet.characterBoxes()[0]->findChild<QToolButton *>()->click();
    EXPECT_THAT(idsOf(sheet.characters()), ElementsAre("character2"));
    click(sheet.addButton());
    EXPECT_THAT(idsOf(sheet.characters()), ElementsAre("character2", "character3"));
    click(sheet.saveButton());
    EXPECT_THAT(idsOf(store.book().characters), ElementsAre("character2", "character3"));
}

// Every prompt names a character by its id: of two with one id, one would
// silently stand in for the other. The sheet refuses to save them.
TEST_F(CharactersSheetTest, TwoCharactersWithOneIdAreRefused) {
    Book book = store.book();
    book.characters = {CharacterSpec{.id = "fox", .look = "Red."},
                       CharacterSpec{.id = "fox", .look = "Grey."}};
    BookIO::save(book, example.root());
    store.session().reload();
    store.refresh();
    ASSERT_EQ(store.book().characters.size(), 2u);
    std::size_t versions = store.versions().size();

    CharactersSheet sheet(store, nullptr);
    click(sheet.saveButton());
    ASSERT_TRUE(store.lastError());
    EXPECT_EQ(*store.lastError(),
              "Two characters have the id “fox”. Remove one of them, then save again.");
    EXPECT_EQ(store.versions().size(), versions);

    // The trash takes away the one it stands by; the other can be saved.
    sheet.characterBoxes()[1]->findChild<QToolButton *>()->click();
    store.setLastError(std::nullopt);
    click(sheet.saveButton());
    EXPECT_EQ(store.lastError(), std::nullopt);
    ASSERT_EQ(store.book().characters.size(), 1u);
    EXPECT_EQ(store.book().characters[0].look, "Red.");
}

TEST_F(CharactersSheetTest, TextsShowAsTyped) {
    Book book = store.book();
    book.characters = {CharacterSpec{.id = "<b>fox</b>&amp;", .look = "<i>red</i>"}};
    store.commit(book, "Markup");
    CharactersSheet sheet(store, nullptr);
    QLabel *id = sheet.characterBoxes().at(0)->findChild<QLabel *>();
    EXPECT_EQ(id->textFormat(), Qt::PlainText);
    EXPECT_EQ(id->text(), "<b>fox</b>&amp;");
    for (QLabel *label : sheet.findChildren<QLabel *>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
}

// ---- The book changed while the sheet is open ----

// Another writer (twik in a terminal) adds a character while the author
// types a name: the save is refused as changed elsewhere, the sheet then
// shows that character beside the author's name, and the save after it
// keeps both.
TEST_F(CharactersSheetTest, ACharacterAddedElsewhereStaysAndShows) {
    Book book = store.book();
    CharacterSpec wangari{.id = "wangari", .look = "A girl in a YELLOW dress."};
    wangari.names.insert_or_assign("en", "Wangari");
    book.characters = {wangari};
    store.commit(book, "Wangari");
    CharactersSheet sheet(store, nullptr);
    typeName(sheet, 0, 1, "Wangari (fr)");

    BookSession twik = example.open();
    twik.run("character mother name en Mother <<<\nA tall woman.\n>>>", "en", std::string("Mother"),
             CommandOrigin::author);

    click(sheet.saveButton());
    ASSERT_TRUE(store.lastError());
    EXPECT_THAT(*store.lastError(), HasSubstr("The book was changed elsewhere"));
    EXPECT_THAT(idsOf(sheet.characters()), ElementsAre("wangari", "mother"));
    ASSERT_EQ(sheet.characterBoxes().size(), 2u);
    EXPECT_EQ(lookEditor(sheet, 1)->toPlainText(), "A tall woman.");
    EXPECT_EQ(nameField(sheet, 0, 1)->text(), "Wangari (fr)") << "the author's name stays";

    store.setLastError(std::nullopt);
    click(sheet.saveButton());
    EXPECT_EQ(store.lastError(), std::nullopt);
    EXPECT_EQ(store.versions().front().message, "Characters and art style");
    Book saved = BookIO::load(example.root());
    EXPECT_EQ(saved, store.book());
    EXPECT_THAT(idsOf(saved.characters), ElementsAre("wangari", "mother"));
    EXPECT_EQ(*saved.characters[0].names.get("fr"), "Wangari (fr)");
    EXPECT_EQ(saved.characters[1].look, "A tall woman.");
}

// An answer saved as a version while the sheet is open changes a look the
// author did not touch: the sheet shows it, and the author's save keeps it
// and adds the name the author typed.
TEST_F(CharactersSheetTest, AnAnswerSavedMeanwhileKeepsWhatItChanged) {
    giveTheBookWangari();
    CharactersSheet sheet(store, nullptr);
    typeName(sheet, 0, 1, "Wangari (fr)");
    ASSERT_TRUE(store.run("character wangari <<<\nA girl in a BLUE dress.\n>>>",
                          std::string("AI: a blue dress")));
    EXPECT_EQ(lookEditor(sheet, 0)->toPlainText(), "A girl in a BLUE dress.");
    EXPECT_EQ(nameField(sheet, 0, 1)->text(), "Wangari (fr)");

    click(sheet.saveButton());
    EXPECT_EQ(store.lastError(), std::nullopt);
    EXPECT_THAT(messages(), ElementsAre("Characters and art style", "AI: a blue dress", "Wangari",
                                        "Start of history"));
    EXPECT_EQ(inBook("wangari").look, "A girl in a BLUE dress.");
    EXPECT_EQ(*inBook("wangari").names.get("fr"), "Wangari (fr)");
    EXPECT_EQ(inBook("mother").look, "A tall woman.");
}

// A character the author changed that the book lost meanwhile (taken away
// by an undo, or in a file, or renamed there) is refused: saving it would
// bring it back.
TEST_F(CharactersSheetTest, AChangedCharacterTheBookLostIsRefused) {
    giveTheBookWangari();
    CharactersSheet sheet(store, nullptr);
    lookEditor(sheet, 0)->setPlainText("A girl in a GREEN dress.");
    Book book = store.book();
    book.characters.erase(book.characters.begin());
    store.commit(book, "No Wangari");
    Book lost = store.book();
    std::size_t versions = store.versions().size();

    EXPECT_EQ(lookEditor(sheet, 0)->toPlainText(), "A girl in a GREEN dress.");
    click(sheet.saveButton());
    ASSERT_TRUE(store.lastError());
    EXPECT_EQ(*store.lastError(),
              "The character “wangari” was deleted or renamed elsewhere while you changed it "
              "here, so nothing was saved. To save the rest, remove it here.");
    EXPECT_EQ(store.versions().size(), versions);
    EXPECT_EQ(store.book(), lost);
    EXPECT_EQ(BookIO::load(example.root()), lost);
}

// While the author types a look, the book changes: the field typed in keeps
// its words, the focus and the cursor, also when the boxes are made anew
// for a character added; no keystroke goes astray.
TEST_F(CharactersSheetTest, TypingGoesOnWhileTheBookChanges) {
    giveTheBookWangari();
    CharactersSheet sheet(store, nullptr);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet, testing::patientMilliseconds()));
    QPlainTextEdit *look = lookEditor(sheet, 0);
    look->setFocus();
    look->moveCursor(QTextCursor::End);
    QTest::keyClicks(look, " Tall.");

    // Mother's look changes: set in place, the editor typed in stays.
    ASSERT_TRUE(store.run("character mother <<<\nA tall woman in green.\n>>>"));
    EXPECT_EQ(lookEditor(sheet, 0), look);
    EXPECT_EQ(lookEditor(sheet, 1)->toPlainText(), "A tall woman in green.");
    QTest::keyClicks(QApplication::focusWidget(), " Brave.");

    // A tree joins: the boxes are made anew, the focus goes along.
    ASSERT_TRUE(store.run("character tree name en Tree <<<\nA fig tree.\n>>>"));
    ASSERT_EQ(sheet.characterBoxes().size(), 3u);
    QTest::keyClicks(QApplication::focusWidget(), " Kind.");
    EXPECT_EQ(lookEditor(sheet, 0)->toPlainText(), "A girl in a YELLOW dress. Tall. Brave. Kind.");
    EXPECT_EQ(sheet.characters()[0].look, "A girl in a YELLOW dress. Tall. Brave. Kind.");
    EXPECT_EQ(lookEditor(sheet, 2)->toPlainText(), "A fig tree.");
}

// ---- Learning from the pictures ----

const char *learnt = "Here is what I see.\n```plumet\n"
                     "art-style <<< Bright gouache. >>>\n"
                     "character seed name en Seed <<< A small brown seed. >>>\n"
                     "picture 1 <<< A seed on the wind. >>>\n"
                     "picture 2 <<< The seed lands. >>>\n```";

TEST_F(CharactersSheetTest, LearnsFromThePicturesThroughChatGPT) {
    testing::ScriptedAITool codex(world, "codex", {learnt});
    store.setProvider(AIProvider::claude); // ChatGPT looks, whichever AI is chosen
    CharactersSheet sheet(store, nullptr);
    click(sheet.learnButton());
    EXPECT_EQ(store.busy(), "ChatGPT is looking at the pictures…");
    ASSERT_TRUE(waitUntil([&] { return !store.busy(); }));

    EXPECT_EQ(store.lastError(), std::nullopt);
    EXPECT_EQ(store.versions().front().message, "Characters and pictures described by ChatGPT");
    EXPECT_EQ(store.book().artStyle, "Bright gouache.");
    EXPECT_THAT(idsOf(store.book().characters), ElementsAre("seed"));
    EXPECT_EQ(store.book().pages.get(pageID(1))->picture, "A seed on the wind.");
    EXPECT_EQ(store.book().pages.get(pageID(2))->picture, "The seed lands.");
    // The sheet shows what was learnt.
    EXPECT_EQ(sheet.art(), "Bright gouache.");
    EXPECT_EQ(sheet.artEditor()->toPlainText(), "Bright gouache.");
    EXPECT_EQ(sheet.characterBoxes().size(), 1u);

    // Every page with a picture went along as an image of its own, and the
    // images' folder is gone with the run.
    std::vector<std::string> arguments = world.arguments("codex");
    std::vector<fs::path> images;
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == "-i")
            images.emplace_back(arguments[i + 1]);
    }
    ASSERT_EQ(images.size(), 3u);
    EXPECT_EQ(images[0].filename(), pageID(1) + ".png");
    EXPECT_THAT(images[0].parent_path().filename().string(), HasSubstr("plumet-learn-"));
    EXPECT_FALSE(fs::exists(images[0].parent_path()));
    EXPECT_EQ(codex.runs(), 1);
}

// Pages without a main picture of their own go to ChatGPT as no image; a
// book with none still asks, and what comes back is made a version.
TEST_F(CharactersSheetTest, ABookWithoutMainPicturesStillAsksChatGPT) {
    testing::ScriptedAITool codex(world, "codex", {learnt});
    Book book = store.book();
    for (auto &[id, page] : book.pages)
        page.image.reset();
    store.commit(book, "No pictures");
    CharactersSheet sheet(store, nullptr);
    click(sheet.learnButton());
    ASSERT_TRUE(waitUntil([&] { return !store.busy(); }));
    EXPECT_EQ(store.lastError(), std::nullopt);
    EXPECT_EQ(codex.runs(), 1);
    std::vector<std::string> arguments = world.arguments("codex");
    EXPECT_EQ(std::count(arguments.begin(), arguments.end(), "-i"), 0) << "no images";
    EXPECT_EQ(store.versions().front().message, "Characters and pictures described by ChatGPT");
    EXPECT_EQ(store.book().artStyle, "Bright gouache.");
}

TEST_F(CharactersSheetTest, AFailedRunTellsItsErrorAndChangesNothing) {
    world.codexAnswering("", "echo 'Not logged in' >&2", 1);
    Book before = store.book();
    std::size_t versions = store.versions().size();
    CharactersSheet sheet(store, nullptr);
    sheet.artEditor()->setPlainText("Typed meanwhile.");
    click(sheet.learnButton());
    ASSERT_TRUE(waitUntil([&] { return !store.busy(); }));
    ASSERT_TRUE(store.lastError());
    EXPECT_FALSE(store.lastError()->empty());
    EXPECT_EQ(store.book(), before);
    EXPECT_EQ(store.versions().size(), versions);
    EXPECT_EQ(sheet.art(), "Typed meanwhile.") << "the sheet keeps what it showed";
}

// The run takes the book as it was when it started. Whatever the author
// changed while ChatGPT looked stays: what was learnt is made on top of it.
TEST_F(CharactersSheetTest, WhatWasLearntGoesOnTopOfTheBookAsItIsNow) {
    fs::path go = world.root() / "go";
    auto canned = world.cannedFile("learnt", learnt);
    world.writeTool("codex", testing::FakeAIWorld::lastMessageFile() +
                                 "cat > \"$R.stdin\"\n"
                                 "for i in $(seq 600); do [ -f '" +
                                 go.string() + "' ] && break; sleep 0.05; done\n" + "cat '" +
                                 canned.string() + "' > \"$out\"\n");
    CharactersSheet sheet(store, nullptr);
    click(sheet.learnButton());
    ASSERT_TRUE(waitUntil([&] { return fs::exists(world.records() / "codex.stdin"); }));

    // Meanwhile the author edits a text, names a cat and gives page 3 a scene.
    ASSERT_TRUE(store.run({BookStore::command("text", {pageID(2), "text1", "en"}, "Hello.")},
                          "Page 2: edited the English text"));
    Book book = store.book();
    book.characters.push_back(CharacterSpec{.id = "cat", .look = "A grey cat."});
    book.pages.get(pageID(3))->picture = "A garden.";
    store.commit(book, "A cat");
    Book changed = store.book();

    testing::writeFile(go, "");
    ASSERT_TRUE(waitUntil([&] { return !store.busy(); }));
    EXPECT_EQ(store.lastError(), std::nullopt);
    EXPECT_THAT(messages(), ElementsAre("Characters and pictures described by ChatGPT", "A cat",
                                        "Page 2: edited the English text", "Start of history"));
    const Book &now = store.book();
    EXPECT_EQ(*now.pages.get(pageID(2))->blocks[0].text.get("en"), "Hello.");
    EXPECT_THAT(idsOf(now.characters), ElementsAre("cat", "seed"));
    EXPECT_EQ(now.pages.get(pageID(3))->picture, "A garden.");
    EXPECT_EQ(now.pages.get(pageID(1))->picture, "A seed on the wind.");
    EXPECT_EQ(now.artStyle, "Bright gouache.");

    // The learnt fields are the only difference from the book it went onto.
    Book expected = changed;
    expected.artStyle = now.artStyle;
    expected.characters = now.characters;
    expected.pages.get(pageID(1))->picture = "A seed on the wind.";
    expected.pages.get(pageID(2))->picture = "The seed lands.";
    EXPECT_EQ(now, expected);
}

} // namespace
} // namespace plumet
