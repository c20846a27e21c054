// The export sheet over real books: what each kind makes, the print
// service's languages and the check's errors, exports of the four kinds to
// a chosen place with the exporter's notes and warnings, a cancelled panel
// and a failed export.
#include "Sheets/ExportSheet.hpp"

#include "Plumet/Sheets/SheetsTesting.hpp"
#include "Sheets/MarkedLabel.hpp"

#include "Export/ExportNames.hpp"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::waitUntil;

// What the result box shows, line by line: the notes, then the warnings
// marked "⚠ ", then the button.
std::vector<std::string> resultLines(const ExportSheet &sheet) {
    // Reads the box's children in the order they were added. MarkedLabel is tried before QLabel,
    // so a marked label keeps its "⚠ " should it also cast to QLabel.
    std::vector<std::string> lines;
    // A hidden box gives no lines at all, which is how the tests below read "no result shown".
    if (sheet.resultBox()->isHidden())
        return lines;
    // Children that are neither labels nor buttons, such as the box's layout, add no line.
    for (QObject *child : sheet.resultBox()->children()) {
        if (auto *marked = qobject_cast<MarkedLabel *>(child))
            lines.push_back("⚠ " + marked->text().toStdString());
        else if (auto *label = qobject_cast<QLabel *>(child))
            lines.push_back(label->text().toStdString());
        else if (auto *button = qobject_cast<QPushButton *>(child))
            lines.push_back("[" + button->text().toStdString() + "]");
    }
    return lines;
}

// Two editions, "en" and "xh", so each test can move between an edition the print service prints
// and one it does not.
class ExportSheetTest : public testing::SheetTest {
  protected:
    // The print service does not print Xhosa.
    ExportSheetTest() : SheetTest({"en", "xh"}) {}

    // Clicks Export and waits until the sheet stops working. An ASSERT inside this void helper
    // ends only the helper, not the calling test.
    void exportAndWait(ExportSheet &sheet) {
        click(sheet.exportButton());
        ASSERT_TRUE(waitUntil([&] { return !sheet.working(); }));
    }
};

TEST_F(ExportSheetTest, TellsWhatEachKindMakesAndWhereThePrintServiceDoesNotPrint) {
    // The amazon field says whether the print warning should show for that kind while the Xhosa
    // edition is picked.
    struct Case {
        Exporter::Kind kind;
        const char *label;
        const char *explain;
        bool amazon;
    };
    const Case cases[] = {
        {Exporter::Kind::amazonInterior, "Amazon print: interior PDF",
         "Pages with 0.125 in bleed, text kept 0.375 in from the edges, pictures at 300 ppi with "
         "no transparency, fonts embedded; blank pages added up to Amazon's 24-page minimum. "
         "Upload as the paperback manuscript with Bleed.",
         true},
        {Exporter::Kind::amazonCover, "Amazon print: cover PDF",
         "One wrap-around PDF: back, spine (width from the page count, colour paper), front, with "
         "bleed; the barcode area on the back stays clear.",
         true},
        {Exporter::Kind::home, "Home print PDF",
         "Trim-size pages without bleed, for a home printer or a local print shop.", false},
        {Exporter::Kind::images, "Page images (PNG)", "One PNG per page, for sharing or previews.",
         false},
    };
    // The store's language is set before the sheet is made, and the sheet starts on that edition.
    store.setLang("xh");
    ExportSheet sheet(store, nullptr);
    sheet.show();
    EXPECT_EQ(sheet.kind(), Exporter::Kind::amazonInterior);
    EXPECT_EQ(sheet.lang(), "xh") << "the shown edition";
    // Exactly the fixture's two editions, in its order, shown by language name rather than code.
    ASSERT_EQ(sheet.editionPicker()->count(), 2);
    EXPECT_EQ(sheet.editionPicker()->itemText(0), "English");
    EXPECT_EQ(sheet.editionPicker()->currentText(), "Xhosa");
    QList<QAbstractButton *> kinds = sheet.kindPicker()->buttons();
    ASSERT_EQ(kinds.size(), 4);
    // The kind buttons follow the order of the cases, so button i is clicked and checked against
    // case i.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        EXPECT_EQ(kinds[int(i)]->text().toStdString(), c.label);
        kinds[int(i)]->click();
        EXPECT_EQ(sheet.kind(), c.kind);
        EXPECT_EQ(sheet.explanation()->text().toStdString(), c.explain);
        EXPECT_EQ(ExportSheet::explain(c.kind).toStdString(), c.explain);
        // Only visibility depends on the kind. The text below is the same for every kind, because
        // the edition is still Xhosa.
        EXPECT_EQ(sheet.printWarning()->isVisible(), c.amazon) << c.label;
        EXPECT_EQ(sheet.printWarning()->text(),
                  "Amazon KDP does not print books in Xhosa. Use Home print for this edition.");
    }
    // The print service prints English.
    sheet.editionPicker()->setCurrentIndex(0);
    // setCurrentIndex alone does not emit activated, which Qt sends only for the user's own pick,
    // so the test sends it by hand.
    emit sheet.editionPicker()->activated(0);
    EXPECT_EQ(sheet.lang(), "en");
    // Back to the interior PDF, a kind that would show the warning under Xhosa.
    kinds[0]->click();
    EXPECT_FALSE(sheet.printWarning()->isVisible());
    // The sheet's own setLang, not only the picker, brings the warning back once the edition is
    // Xhosa again.
    sheet.setLang("");
    sheet.setLang("xh");
    EXPECT_TRUE(sheet.printWarning()->isVisible());
}

// An English book, which the check finds nothing wrong with.
class ExportSheetCheckTest : public testing::SheetTest {
  protected:
    // Only English, so the first check of the example book reports no errors.
    ExportSheetCheckTest() : SheetTest({"en"}) {}
};

TEST_F(ExportSheetCheckTest, TellsWhenTheCheckStillFindsErrors) {
    // The store's first check must finish before its report is read, or the count could come from
    // a check still running.
    ASSERT_TRUE(waitUntil([&] { return !store.checking(); }));
    ExportSheet sheet(store, nullptr);
    sheet.show();
    ASSERT_EQ(store.report().errors(), 0u);
    EXPECT_FALSE(sheet.checkWarning()->isVisible());

    // A text far too long for its place: the next check finds it.
    std::string story;
    for (int i = 0; i < 120; ++i)
        story += "The little seed flew over the mountains and the sea. ";
    // Each sentence is 53 characters, so page 2's "text1" gets 53 × 120 = 6360 characters of
    // English text.
    store.run({BookStore::command("text", {pageID(2), "text1", "en"}, story)});
    ASSERT_TRUE(waitUntil([&] { return !store.checking(); }));
    std::size_t errors = store.report().errors();
    ASSERT_GE(errors, 1u);
    // The same sheet, not a new one: the warning updates from the store's new report.
    EXPECT_TRUE(sheet.checkWarning()->isVisible()) << "the label follows the store";
    // The number in the message is the report's own count, whatever the check finds.
    EXPECT_EQ(sheet.checkWarning()->text().toStdString(),
              "The check still finds " + std::to_string(errors) +
                  " problem(s); the export shows the pages as they are now.");
}

TEST_F(ExportSheetTest, ExportsEachKindToTheChosenPlace) {
    // Every kind exports under one temporary folder, so the test can tell where each file went.
    fs::path chosen = fs::temp_directory_path() / "chosen";
    fs::create_directories(chosen);
    // A fresh sheet for each kind, so no result from an earlier kind is carried over.
    for (Exporter::Kind kind : Exporter::allKinds) {
        SCOPED_TRACE(Exporter::toString(kind));
        ExportSheet sheet(store, nullptr);
        sheet.show();
        sheet.setKind(kind);
        // The name the sheet should propose, worked out the same way for the same book, edition
        // and kind.
        std::string name = Exporter::defaultName(store.book(), "en", kind);
        fs::path target;
        // Images ask for a folder and make a new folder named `name` inside it. The PDF kinds ask
        // for a file, and the test answers chosen/name.
        if (kind == Exporter::Kind::images) {
            desktop.dialogs.folders.push_back(chosen);
            target = chosen / name; // a new folder inside the chosen one
        } else {
            target = chosen / name;
            desktop.dialogs.savedPDFs.push_back(target);
        }
        // While the export runs, the button is disabled and the progress bar shows. Both are
        // reversed once it ends.
        click(sheet.exportButton());
        EXPECT_TRUE(sheet.working());
        EXPECT_FALSE(sheet.exportButton()->isEnabled()) << "one export at a time";
        EXPECT_TRUE(sheet.findChild<QProgressBar *>()->isVisible());
        ASSERT_TRUE(waitUntil([&] { return !sheet.working(); }));
        EXPECT_TRUE(sheet.exportButton()->isEnabled());
        EXPECT_FALSE(sheet.findChild<QProgressBar *>()->isVisible());

        // Each scripted answer is taken when its panel is asked, so an empty queue proves the
        // panel was shown.
        const testing::ScriptedDialogs &dialogs = desktop.dialogs;
        if (kind == Exporter::Kind::images) {
            EXPECT_EQ(dialogs.folders.size(), 0u) << "asked";
            EXPECT_EQ(dialogs.prompts.back(), "Export Here");
        } else {
            EXPECT_EQ(dialogs.savedPDFs.size(), 0u) << "asked";
            // The PDF save panel starts in the book's own "exports" folder and proposes the
            // default name.
            EXPECT_EQ(dialogs.startFolders.back(), example.root() / "exports");
            EXPECT_EQ(dialogs.proposedNames.back(), name);
        }
        ASSERT_TRUE(sheet.result());
        const Exporter::Result &result = *sheet.result();
        ASSERT_FALSE(result.files.empty());
        EXPECT_TRUE(fs::is_regular_file(result.files.front()));
        // For images the first file lies inside the new folder. For a PDF it is the target file
        // itself.
        if (kind == Exporter::Kind::images)
            EXPECT_EQ(result.files.front().parent_path(), target);
        else
            EXPECT_EQ(result.files.front(), target);

        std::vector<std::string> lines = resultLines(sheet);
        // Built in the order resultLines reads the box: the notes, then each warning with its
        // mark, then the one button.
        std::vector<std::string> expected = result.notes;
        for (const std::string &warning : result.warnings)
            expected.push_back("⚠ " + warning);
        expected.push_back("[Show in File Manager]");
        EXPECT_EQ(lines, expected);
        EXPECT_FALSE(result.notes.empty());
        // The button opens the file manager on the first file of the result.
        click(sheet.showButton());
        EXPECT_EQ(desktop.fileManager.shown.back(), result.files.front());
    }
    // Four exports later the store still holds only the version it started with.
    EXPECT_EQ(store.versions().size(), 1u) << "an export makes no version";
}

// A page printed without part of its text is named in the result.
TEST_F(ExportSheetTest, ShowsThePagesWhoseTextIsCut) {
    // The same 6360 characters used by the check test, too long for page 2's text area.
    std::string story;
    for (int i = 0; i < 120; ++i)
        story += "The little seed flew over the mountains and the sea. ";
    store.run({BookStore::command("text", {pageID(2), "text1", "en"}, story)});
    ExportSheet sheet(store, nullptr);
    sheet.setKind(Exporter::Kind::home);
    // One queued answer, so the save panel is answered once with this path.
    desktop.dialogs.savedPDFs.push_back(fs::temp_directory_path() / "cut.pdf");
    exportAndWait(sheet);
    ASSERT_TRUE(sheet.result());
    // The cut text gives exactly one warning, and that warning names page 2.
    ASSERT_EQ(sheet.result()->warnings.size(), 1u);
    EXPECT_THAT(sheet.result()->warnings[0], HasSubstr("page 2"));
    std::vector<std::string> lines = resultLines(sheet);
    EXPECT_TRUE(std::find(lines.begin(), lines.end(), "⚠ " + sheet.result()->warnings[0]) !=
                lines.end());
}

TEST_F(ExportSheetTest, ACancelledPanelKeepsTheLastResult) {
    ExportSheet sheet(store, nullptr);
    sheet.setKind(Exporter::Kind::home);
    desktop.dialogs.savedPDFs.push_back(fs::temp_directory_path() / "first.pdf");
    exportAndWait(sheet);
    ASSERT_TRUE(sheet.result());
    std::vector<std::string> shown = resultLines(sheet);

    // With the exports folder gone and no answer queued, the save panel is cancelled.
    fs::remove_all(example.root() / "exports");
    click(sheet.exportButton()); // the author cancels
    EXPECT_FALSE(sheet.working());
    // The sheet makes the exports folder again before it opens the panel, even though the panel is
    // then cancelled.
    EXPECT_TRUE(fs::is_directory(example.root() / "exports")) << "made for the panel";
    EXPECT_EQ(resultLines(sheet), shown);

    // Images ask with the "Export Here" prompt. The cancelled PDF panel added no prompt, so that
    // prompt is the only one recorded.
    sheet.setKind(Exporter::Kind::images);
    click(sheet.exportButton());
    EXPECT_EQ(desktop.dialogs.prompts, std::vector<std::string>{"Export Here"});
    // Back on the kind of the kept result, the same lines show again.
    sheet.setKind(Exporter::Kind::home);
    EXPECT_EQ(resultLines(sheet), shown);
}

// The result speaks of the kind and edition it was exported as: it goes
// while another kind or edition is picked, and comes back with them.
TEST_F(ExportSheetTest, TheResultShowsOnlyUnderTheKindAndEditionItWasExportedAs) {
    ExportSheet sheet(store, nullptr);
    sheet.show();
    sheet.setKind(Exporter::Kind::amazonCover);
    desktop.dialogs.savedPDFs.push_back(fs::temp_directory_path() / "cover.pdf");
    exportAndWait(sheet);
    ASSERT_TRUE(sheet.result());
    std::vector<std::string> shown = resultLines(sheet);
    ASSERT_FALSE(shown.empty());
    // The cover result opens with a note that starts "Full wrap ".
    EXPECT_THAT(shown.front(), ::testing::StartsWith("Full wrap "));

    for (Exporter::Kind other :
         {Exporter::Kind::home, Exporter::Kind::amazonInterior, Exporter::Kind::images}) {
        SCOPED_TRACE(Exporter::toString(other));
        // The picker's button ids are the Kind values cast to int, so each kind's button is found
        // by its value.
        sheet.kindPicker()->button(static_cast<int>(other))->click();
        EXPECT_EQ(sheet.kind(), other);
        EXPECT_TRUE(sheet.resultBox()->isHidden());
        EXPECT_TRUE(resultLines(sheet).empty());
    }
    // Back on the cover kind, the kept result shows again, line for line.
    sheet.kindPicker()->button(static_cast<int>(Exporter::Kind::amazonCover))->click();
    EXPECT_EQ(resultLines(sheet), shown);

    // The picker's items carry the language code as data, so findData("xh") finds the Xhosa
    // edition.
    sheet.editionPicker()->setCurrentIndex(sheet.editionPicker()->findData("xh"));
    emit sheet.editionPicker()->activated(sheet.editionPicker()->currentIndex());
    EXPECT_EQ(sheet.lang(), "xh");
    // Another edition hides the result just as another kind does.
    EXPECT_TRUE(sheet.resultBox()->isHidden());
    sheet.setLang("en");
    EXPECT_EQ(resultLines(sheet), shown);
}

// A failed export removes the last result; the author reads the exporter's
// own message in the window's alert.
TEST_F(ExportSheetTest, AFailedExportTellsTheExportersMessage) {
    ExportSheet sheet(store, nullptr);
    sheet.setKind(Exporter::Kind::home);
    desktop.dialogs.savedPDFs.push_back(fs::temp_directory_path() / "good.pdf");
    exportAndWait(sheet);
    ASSERT_TRUE(sheet.result());

    // A regular file stands where the save path needs a folder, so writing book.pdf beneath it
    // must fail.
    fs::path blocker = fs::temp_directory_path() / "a file";
    testing::writeFile(blocker, "not a folder");
    desktop.dialogs.savedPDFs.push_back(blocker / "book.pdf");
    exportAndWait(sheet);
    // The failure clears the earlier good result, and the box hides.
    EXPECT_EQ(sheet.result(), std::nullopt);
    EXPECT_TRUE(sheet.resultBox()->isHidden());
    // The error reaches the store's lastError with the exporter's message: the path and the
    // system's reason.
    EXPECT_EQ(store.lastError(),
              "Cannot write " + (blocker / "book.pdf").string() + ": Not a directory");
    // After a failure the button is enabled again for another try.
    EXPECT_TRUE(sheet.exportButton()->isEnabled());
}

} // namespace
} // namespace plumet
