// The sheets that save the whole book (the book settings, the characters)
// when another writer changed the book while the sheet was open: the save is
// refused and says so, and the save made after it puts the author's edit on
// the book as it is now, keeping the other writer's change.
#include "Sheets/BookSettingsSheet.hpp"
#include "Sheets/CharactersSheet.hpp"
#include "Sheets/Stepper.hpp"

#include "Plumet/Support/StoreTesting.hpp"
#include "Support/BookText.hpp"

#include "Storage/BookIO.hpp"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

namespace plumet {
namespace {

using testing::ExampleBook;
using testing::finishBackgroundWork;
using ::testing::HasSubstr;
using testing::textOf;
using testing::waitUntil;

bool hasCharacter(const Book &book, const std::string &id) {
    return std::any_of(book.characters.begin(), book.characters.end(),
                       [&](const CharacterSpec &character) { return character.id == id; });
}

std::string titleOf(const Book &book, const std::string &lang) {
    const std::string *title = book.title.get(lang);
    return title ? *title : "<none>";
}

// Another writer (twik in a terminal) changes the French title, page 2's
// French text, the font and the characters.
void changeElsewhere(const ExampleBook &example) {
    BookSession twik = example.open();
    twik.run("title fr Une autre graine\n"
             "text 2 text1 fr <<<\nÉcrit ailleurs.\n>>>\n"
             "font Pangolin\n"
             "character fox name fr Renard <<<\nA red fox.\n>>>",
             "fr", std::string("Changed elsewhere"), CommandOrigin::author);
}

TEST(WholeBookSheets, ASaveAfterAChangeElsewhereKeepsIt) {
    struct Case {
        const char *name;
        // Opens the sheet, makes the author's edit in it, and gives its save.
        std::function<std::function<void()>(BookStore &, std::unique_ptr<QDialog> &)> edit;
        // What the author's edit put into the saved book.
        std::function<void(const Book &)> edited;
        // The sheet once the book was read again: the author's edit and,
        // where the author changed nothing, the book as it is now.
        std::function<void(QDialog *)> shown;
        bool titleIsTheOtherWritersToo = true;
    };
    const Case cases[] = {
        {"the line spacing of the Book sheet",
         [](BookStore &store, std::unique_ptr<QDialog> &opened) {
             auto *sheet = new BookSettingsSheet(store, nullptr);
             opened.reset(sheet);
             sheet->lineHeightStepper()->upButton()->click();
             return [sheet] { sheet->applyButton()->click(); };
         },
         [](const Book &saved) { EXPECT_DOUBLE_EQ(saved.style.lineHeight, 1.37); },
         [](QDialog *opened) {
             auto *sheet = static_cast<BookSettingsSheet *>(opened);
             EXPECT_EQ(sheet->lineHeightStepper()->label()->text(), "Line spacing: 1.37");
             EXPECT_EQ(sheet->titleField()->text(), "Une autre graine");
             EXPECT_EQ(sheet->fontPicker()->currentText(), "Pangolin");
         }},
        {"the French title of the Book sheet",
         [](BookStore &store, std::unique_ptr<QDialog> &opened) {
             auto *sheet = new BookSettingsSheet(store, nullptr);
             opened.reset(sheet);
             sheet->titleField()->setText("Ma graine");
             emit sheet->titleField()->textEdited("Ma graine");
             return [sheet] { sheet->applyButton()->click(); };
         },
         [](const Book &saved) { EXPECT_EQ(titleOf(saved, "fr"), "Ma graine"); },
         [](QDialog *opened) {
             auto *sheet = static_cast<BookSettingsSheet *>(opened);
             EXPECT_EQ(sheet->titleField()->text(), "Ma graine");
             EXPECT_EQ(sheet->fontPicker()->currentText(), "Pangolin");
         },
         false},
        {"the art style of the Characters sheet",
         [](BookStore &store, std::unique_ptr<QDialog> &opened) {
             auto *sheet = new CharactersSheet(store, nullptr);
             opened.reset(sheet);
             sheet->artEditor()->setPlainText("Soft pencil.");
             return [sheet] { sheet->saveButton()->click(); };
         },
         [](const Book &saved) { EXPECT_EQ(saved.artStyle, "Soft pencil."); },
         [](QDialog *opened) {
             auto *sheet = static_cast<CharactersSheet *>(opened);
             EXPECT_EQ(sheet->artEditor()->toPlainText(), "Soft pencil.");
             Book copies;
             copies.characters = sheet->characters();
             EXPECT_TRUE(hasCharacter(copies, "fox"));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ExampleBook example(3);
        BookStore store(example.open());
        std::string page2 = store.book().order.at(1);
        store.setLang("fr");
        std::unique_ptr<QDialog> sheet;
        std::function<void()> save = c.edit(store, sheet);
        sheet->show();
        changeElsewhere(example);

        save();
        ASSERT_TRUE(store.lastError());
        EXPECT_THAT(*store.lastError(), HasSubstr("The book was changed elsewhere"));
        EXPECT_TRUE(waitUntil([&] {
            return store.versions().front().message == "Changed elsewhere";
        })) << "the window's history shows the other writer's version";

        c.shown(sheet.get());

        // The author presses OK and saves again.
        store.setLastError(std::nullopt);
        save();
        EXPECT_EQ(store.lastError(), std::nullopt);
        Book saved = BookIO::load(example.root());
        c.edited(saved);
        if (c.titleIsTheOtherWritersToo) {
            EXPECT_EQ(titleOf(saved, "fr"), "Une autre graine");
        }
        EXPECT_EQ(textOf(saved, page2, "fr"), "Écrit ailleurs.");
        EXPECT_EQ(saved.style.font, "Pangolin");
        EXPECT_TRUE(hasCharacter(saved, "fox"));
        EXPECT_EQ(store.book(), saved);
        sheet.reset();
        finishBackgroundWork();
    }
}

} // namespace
} // namespace plumet
