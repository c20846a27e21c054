// The window's alert and the sheets: a job that ends in a failure while the
// author works in a sheet does not come in front of the sheet's fields and
// buttons; what the sheet itself answers to the author's click does.
#include "Desktop/Alert.hpp"
#include "Sheets/CharactersSheet.hpp"
#include "Sheets/ExportSheet.hpp"
#include "Sheets/SheetFrame.hpp"
#include "Store/BookStore.hpp"

#include "Plumet/Support/ShellTesting.hpp"
#include "Plumet/Window/WindowTesting.hpp"
#include "Support/FakeAITools.hpp"
#include "Support/TemporaryFolder.hpp"

#include <QApplication>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

namespace plumet {
namespace {

using testing::ExampleBook;
using testing::OpenWindow;
using testing::waitUntil;

std::string describe(const QRect &rect) {
    return std::to_string(rect.x()) + "," + std::to_string(rect.y()) + " " +
           std::to_string(rect.width()) + "x" + std::to_string(rect.height());
}

// The alerts on the screen now that cover part of `frame`.
std::vector<std::string> alertsOver(const QRect &frame) {
    std::vector<std::string> covering;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        auto *alert = qobject_cast<Alert *>(window);
        if (alert && alert->isVisible() && alert->frameGeometry().intersects(frame))
            covering.push_back(alert->message().toStdString() + " at " +
                               describe(alert->frameGeometry()));
    }
    return covering;
}

// The alert stands over `under`, centred on it as an alert over a window
// is.
void expectCentredOver(const QWidget *alert, const QWidget *under) {
    QPoint off = alert->frameGeometry().center() - under->frameGeometry().center();
    EXPECT_LE(std::abs(off.x()), 32) << describe(alert->frameGeometry());
    EXPECT_LE(std::abs(off.y()), 32) << describe(alert->frameGeometry());
}

// The window's sheet, opened and on the screen; null when none opened.
QPointer<QDialog> shownSheet(OpenWindow &window, BookSheet shown) {
    window.store->setSheet(shown);
    QPointer<QDialog> sheet = window.content->openSheet();
    if (!sheet || !QTest::qWaitForWindowExposed(sheet.data(), testing::patientMilliseconds()))
        return nullptr;
    return sheet;
}

// A picture ChatGPT cannot make fails while each sheet is open: nothing
// comes over the sheet, which keeps the keyboard; once the author is done
// with the sheet the failure stands over the window, as it would have
// without the sheet.
TEST(AlertOverSheets, AJobsFailureWaitsForTheOpenSheet) {
    const BookSheet sheets[] = {BookSheet::characters, BookSheet::picture,  BookSheet::editions,
                                BookSheet::exportBook, BookSheet::settings, BookSheet::compare};
    for (BookSheet shown : sheets) {
        SCOPED_TRACE(toString(shown));
        testing::FakeAIWorld world;
        const std::filesystem::path go = world.records() / "go";
        world.writeTool("codex", "cat > /dev/null\nwhile [ ! -f '" + go.string() +
                                     "' ]; do sleep 0.05; done\necho 'no picture today' >&2\n"
                                     "exit 1");
        ExampleBook example(3);
        OpenWindow window(example, SidePanel::page);
        BookStore &store = *window.store;
        const std::string page = store.book().order.at(1);
        store.setSelection(page);
        store.makePicture(PictureJob::newPicture(), page, false);

        store.setSheet(shown);
        QPointer<QDialog> sheet = window.content->openSheet();
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.data(), testing::patientMilliseconds()));
        sheet->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.data(), testing::patientMilliseconds()));

        testing::writeFile(go, "go");
        ASSERT_TRUE(waitUntil([&] { return store.lastError().has_value(); }));
        const std::string failure = *store.lastError();
        QCoreApplication::processEvents();
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_EQ(alertsOver(sheet->frameGeometry()), std::vector<std::string>{})
            << "over the sheet at " << describe(sheet->frameGeometry());
        EXPECT_EQ(QApplication::activeWindow(), sheet.data());

        auto *frame = qobject_cast<SheetFrame *>(sheet.data());
        ASSERT_TRUE(frame);
        frame->doneButton()->click();
        ASSERT_TRUE(waitUntil([&] {
            Alert *alert = window.content->errorAlert();
            return sheet.isNull() && alert && alert->isVisible();
        }));
        Alert *alert = window.content->errorAlert();
        EXPECT_EQ(alert->message().toStdString(), failure);
        expectCentredOver(alert, window.main.get());
        alert->okButton()->click();
        EXPECT_EQ(store.lastError(), std::nullopt);
    }
}

// What a sheet answers to its own button (a save it refuses) is what the
// author waits for there: it stands over the sheet at once, and the sheet
// stays, with what was typed.
TEST(AlertOverSheets, ASheetsOwnAnswerStandsOverIt) {
    ExampleBook example(3);
    // Two characters with one id: the sheet refuses to save them.
    Book book = BookIO::load(example.root());
    book.characters = {CharacterSpec{.id = "fox", .look = "Red."},
                       CharacterSpec{.id = "fox", .look = "Grey."}};
    BookIO::save(book, example.root());
    OpenWindow window(example);
    BookStore &store = *window.store;
    QPointer<QDialog> sheet = shownSheet(window, BookSheet::characters);
    auto *characters = qobject_cast<CharactersSheet *>(sheet.data());
    ASSERT_TRUE(characters);
    ASSERT_EQ(characters->characterBoxes().size(), 2u);

    characters->saveButton()->click();
    ASSERT_TRUE(store.lastError());
    Alert *alert = window.content->errorAlert();
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->message().toStdString(), *store.lastError());
    QCoreApplication::processEvents();
    expectCentredOver(alert, sheet.data());
    alert->okButton()->click();
    EXPECT_EQ(store.lastError(), std::nullopt);
    EXPECT_TRUE(sheet);
    EXPECT_EQ(characters->characterBoxes().size(), 2u);
}

// An export the author started from the sheet answers its Export button
// when it ends, however long it took: a failure stands over the sheet at
// once, where the author waits for it, not only once the sheet is done.
TEST(AlertOverSheets, AnExportsFailureIsTheSheetsOwnAnswer) {
    testing::StandInDesktop desktop;
    testing::TemporaryFolder folder;
    const std::filesystem::path blocker = folder / "a file";
    testing::writeFile(blocker, "not a folder");
    desktop.dialogs.savedPDFs.push_back(blocker / "book.pdf");
    ExampleBook example(3);
    OpenWindow window(example);
    BookStore &store = *window.store;
    QPointer<QDialog> sheet = shownSheet(window, BookSheet::exportBook);
    auto *exporting = qobject_cast<ExportSheet *>(sheet.data());
    ASSERT_TRUE(exporting);

    exporting->exportButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !exporting->working(); }));
    ASSERT_TRUE(store.lastError());
    QCoreApplication::processEvents();
    Alert *alert = window.content->errorAlert();
    ASSERT_TRUE(alert) << "the failure waits for the sheet";
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->message().toStdString(), *store.lastError());
    expectCentredOver(alert, sheet.data());
    alert->okButton()->click();
    EXPECT_EQ(store.lastError(), std::nullopt);
    EXPECT_TRUE(sheet);
}

} // namespace
} // namespace plumet
