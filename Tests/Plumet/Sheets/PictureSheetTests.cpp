// The picture sheet over a real book, with a fake `codex` that draws: the
// prompt shown, edited and copied, new pictures made and changed, a picture
// file chosen, and the edition the picture goes to.
#include "Sheets/PictureSheet.hpp"

#include "Plumet/Sheets/SheetsTesting.hpp"

#include "AI/AIPrompts.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;
using testing::waitUntil;

// Uses SheetTest's default editions, unlike the export fixture.
class PictureSheetTest : public testing::SheetTest {
  protected:
    PictureSheetTest() {
        // A `codex` that draws by copying one of the sample's pictures.
        fs::path picture = fs::path(PLUMET_EXAMPLES_DIR) / "a-tiny-seed/images/07.jpg";
        // The script keeps its standard input in a file, puts a copy of the sample picture as
        // fox.png in the generated_images folder under $HOME/.codex, and writes its reply to $out.
        world.writeTool("codex", testing::FakeAIWorld::lastMessageFile() +
                                     "cat > \"$R.stdin\"\nG=\"$HOME/.codex/generated_images\"\n"
                                     "mkdir -p \"$G\"\ncp '" +
                                     picture.string() +
                                     "' \"$G/fox.png\"\necho 'Here it is.' > \"$out\"\n");
        // Page 2 is selected, so every sheet opened here is for page 2 unless a test clears the
        // selection.
        store.setSelection(pageID(2));
    }

    // A sheet as the window shows it.
    std::unique_ptr<PictureSheet> openSheet() {
        auto sheet = std::make_unique<PictureSheet>(store, nullptr);
        // open() presents the sheet as the window does, not only show().
        sheet->open();
        return sheet;
    }

    // store.busy() holds the text of a running job and is empty when none runs.
    bool jobDone() { return !store.busy(); }
    std::size_t versionCount() const { return store.versions().size(); }
};

TEST_F(PictureSheetTest, ShowsThePagesPromptToEditAndCopy) {
    auto sheet = openSheet();
    EXPECT_EQ(sheet->titleLabel()->text(), "Picture for Page 2");
    // The shown prompt is AIPrompts' prompt for page 2 in English, unchanged.
    std::string prompt =
        AIPrompts::picturePrompt(store.book(), *store.book().pages.get(pageID(2)), "en");
    EXPECT_EQ(sheet->prompt(), prompt);
    EXPECT_EQ(sheet->promptEditor()->toPlainText().toStdString(), prompt);
    // The edition note shows only away from the main language.
    EXPECT_FALSE(sheet->editionNote()->isVisible()) << "the main edition has no note";

    EXPECT_EQ(sheet->copyButton()->text(), "Copy Prompt");
    // Markup and an ampersand reach the clipboard exactly as typed, because the copy takes the
    // editor's plain text.
    sheet->promptEditor()->setPlainText("A fox <b>dances</b> & sings.");
    click(sheet->copyButton());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "A fox <b>dances</b> & sings.");
    // After a copy, the button keeps reading "Copied" even when the prompt is edited again.
    EXPECT_EQ(sheet->copyButton()->text(), "Copied");
    sheet->promptEditor()->setPlainText("Edited again.");
    EXPECT_EQ(sheet->copyButton()->text(), "Copied") << "until the sheet closes";
    // Copying leaves the sheet open, unlike the buttons that start a job.
    EXPECT_TRUE(sheet->isVisible());
}

TEST_F(PictureSheetTest, ANewPictureFromTheUntouchedPromptIsOneVersion) {
    std::size_t versions = versionCount();
    auto sheet = openSheet();
    click(sheet->makeButton());
    // The sheet closes at once, and the busy text names the page being drawn.
    EXPECT_FALSE(sheet->isVisible()) << "the sheet closes as the job starts";
    EXPECT_EQ(store.busy(), "ChatGPT is drawing page 2… (about a minute)");
    ASSERT_TRUE(waitUntil([&] { return jobDone(); }));
    EXPECT_EQ(store.lastError(), std::nullopt);
    // An untouched prompt makes exactly one version: the new picture, with no version for the
    // description.
    EXPECT_EQ(versionCount(), versions + 1);
    EXPECT_EQ(messages().front(), "Page 2: new picture by ChatGPT");
    // The new file is named images/<page id>-en-<digits>.png, with the edition's code in its name.
    EXPECT_THAT(*store.book().pages.get(pageID(2))->image,
                MatchesRegex("images/" + pageID(2) + "-en-[0-9]+\\.png"));
}

TEST_F(PictureSheetTest, AnEditedPromptBecomesThePagesSceneFirst) {
    // The scene holds ">>>" and a line that reads like a command, to show that neither is acted
    // on.
    std::string scene = "A fox in the snow.\n>>>\ntemplate 1 picture";
    auto sheet = openSheet();
    sheet->promptEditor()->setPlainText(QString::fromStdString(scene));
    click(sheet->makeButton());
    ASSERT_TRUE(waitUntil([&] { return jobDone(); }));
    // Newest first: the edited prompt is saved as the page's picture description in its own
    // version, before the drawing's version.
    EXPECT_THAT(messages(), ElementsAre("Page 2: new picture by ChatGPT",
                                        "Page 2: picture description", "Start of history"));
    // The whole prompt is the scene, ">>>" and all: it cannot end the text
    // early and run a command of its own.
    const Page &page = *store.book().pages.get(pageID(2));
    EXPECT_EQ(page.picture, scene);
    // Page 1's template is still bottom, so the line after ">>>" ran no command.
    EXPECT_EQ(store.book().pages.get(pageID(1))->pageTemplate, Template::bottom);
    // codex is given the edited scene.
    EXPECT_THAT(world.input("codex"), HasSubstr("A fox in the snow."));
}

TEST_F(PictureSheetTest, ChangingOrCleaningThePictureKeepsNothingOfAnEditedPrompt) {
    struct Case {
        const char *button;
        const char *message;
    };
    const Case cases[] = {
        {"Change", "Page 2: picture edited by ChatGPT"},
        {"Remove Painted Clouds", "Page 2: clean picture by ChatGPT"},
    };
    for (const Case &c : cases) {
        std::this_thread::sleep_for(1100ms); // a new second: a new file name
        auto sheet = openSheet();
        // An edited prompt that neither Change nor Remove Painted Clouds may keep.
        sheet->promptEditor()->setPlainText("Something else entirely.");
        // Change needs an instruction. An empty field leaves it disabled, and a single space
        // enables it.
        EXPECT_FALSE(sheet->changeButton()->isEnabled()) << "no instruction yet";
        sheet->editField()->setText(" ");
        EXPECT_TRUE(sheet->changeButton()->isEnabled()) << "a blank is an instruction";
        sheet->editField()->setText("make the sky pink");
        // The case's label picks the button.
        click(std::string(c.button) == "Change" ? sheet->changeButton() : sheet->cleanButton());
        EXPECT_FALSE(sheet->isVisible());
        ASSERT_TRUE(waitUntil([&] { return jobDone(); }));
        EXPECT_EQ(store.lastError(), std::nullopt) << c.button;
        EXPECT_EQ(messages().front(), c.message);
        // After either button the page's picture description is empty, with nothing of the edited
        // prompt kept.
        EXPECT_EQ(store.book().pages.get(pageID(2))->picture, "") << c.button;
        // Only Change sends the typed instruction to codex. Remove Painted Clouds leaves it out.
        if (std::string(c.button) == "Change")
            EXPECT_THAT(world.input("codex"), HasSubstr("make the sky pink"));
        else
            EXPECT_THAT(world.input("codex"), Not(HasSubstr("make the sky pink")));
    }
}

TEST_F(PictureSheetTest, APictureFileOfTheAuthorsOwn) {
    fs::path picture = fs::path(PLUMET_EXAMPLES_DIR) / "a-tiny-seed/images/07.jpg";
    std::size_t versions = versionCount();
    auto sheet = openSheet();
    // No picture is queued, so the "Picture" panel is cancelled, the sheet stays open and no
    // version is made.
    click(sheet->chooseButton()); // cancelled
    EXPECT_EQ(desktop.dialogs.panels, std::vector<std::string>{"Picture"});
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(versionCount(), versions);

    desktop.dialogs.pictures.push_back(picture);
    // With a picture queued, the choice applies at once: the sheet closes and the version is there
    // without waiting for a job.
    click(sheet->chooseButton());
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(messages().front(), "Page 2: new picture");
    // In the main edition the picture goes to the page's main image, and no edition gets one of
    // its own.
    EXPECT_EQ(store.book().pages.get(pageID(2))->images.size(), 0u);
}

// Away from the main language, a made or chosen picture is the edition's own.
TEST_F(PictureSheetTest, InAnotherEditionPicturesGoToThatEditionOnly) {
    fs::path picture = fs::path(PLUMET_EXAMPLES_DIR) / "a-tiny-seed/images/07.jpg";
    // With the French edition open, both pictures below belong to "fr".
    store.setLang("fr");
    auto sheet = openSheet();
    EXPECT_TRUE(sheet->editionNote()->isVisible());
    EXPECT_EQ(sheet->editionNote()->text(),
              "Changes made while the French edition is open apply to this edition only.");
    desktop.dialogs.pictures.push_back(picture);
    click(sheet->chooseButton());
    EXPECT_EQ(messages().front(), "Page 2: new picture (fr)");
    // Kept so the test can show that the drawing below leaves the main picture alone.
    std::optional<std::string> mainPicture = store.book().pages.get(pageID(2))->image;

    // The earlier sheet is destroyed as the unique_ptr takes the new one.
    sheet = openSheet();
    click(sheet->makeButton());
    ASSERT_TRUE(waitUntil([&] { return jobDone(); }));
    const Page &page = *store.book().pages.get(pageID(2));
    ASSERT_TRUE(page.images.get("fr"));
    // The drawn picture is the French edition's, named with "-fr-". The main image is unchanged.
    EXPECT_THAT(*page.images.get("fr"), MatchesRegex("images/" + pageID(2) + "-fr-[0-9]+\\.png"));
    EXPECT_EQ(page.image, mainPicture);
}

TEST_F(PictureSheetTest, WithoutASelectedPageNothingHappens) {
    // With no page selected, the sheet has no page to work on.
    store.setSelection(std::nullopt);
    std::size_t versions = versionCount();
    auto sheet = openSheet();
    // The title reads Page 0 and the prompt is empty.
    EXPECT_EQ(sheet->titleLabel()->text(), "Picture for Page 0");
    EXPECT_EQ(sheet->prompt(), "");
    sheet->editField()->setText("pink");
    desktop.dialogs.pictures.push_back(fs::path(PLUMET_EXAMPLES_DIR) / "a-tiny-seed/images/07.jpg");
    // Each button is clicked with an instruction typed and a picture queued, so none fails for
    // lack of input.
    for (QPushButton *button :
         {sheet->makeButton(), sheet->changeButton(), sheet->cleanButton(), sheet->chooseButton()})
        click(button);
    // None acted: the sheet stays open, no panel was asked, no job runs and no version was made.
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(desktop.dialogs.panels.empty());
    EXPECT_EQ(store.busy(), std::nullopt);
    EXPECT_EQ(versionCount(), versions);
}

} // namespace
} // namespace plumet
