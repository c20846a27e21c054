// Imaging windows for the snapshot mode: what the report says of a window
// that cannot be imaged or written, the search for a window an action
// opens, and the test picture the end-to-end run drops on a page.
#include "Snapshot/SnapshotMode.hpp"
#include "Snapshot/SnapshotWindows.hpp"

#include "Desktop/QtText.hpp"

#include "Support/TemporaryFolder.hpp"
#include "Support/TestDeadline.hpp"

#include <QImageReader>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryFolder;

// A window without frame, so that its frame is the size asked for.
std::unique_ptr<QWidget> shownWindow(QSize size) {
    // Frameless, so the captured image is exactly the requested size and the report's 420×330 can
    // match it.
    auto window = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
    window->resize(size);
    window->show();
    // A window that never gets exposed is recorded as a failure, but it is still returned so the
    // rest of the test runs and reports too.
    if (!QTest::qWaitForWindowExposed(window.get(), testing::patientMilliseconds()))
        ADD_FAILURE() << "the window was not shown";
    return window;
}

TEST(SnapshotImaging, TheReportListsOnlyImagesThatWereWritten) {
    TemporaryFolder folder;
    SnapshotMode::useFolder(folder / "windows");
    auto shown = shownWindow(QSize(420, 330));
    // Resized but never shown, so saving it must produce no image.
    QWidget neverShown;
    neverShown.resize(400, 300);

    SnapshotMode::save("01-shown", shown.get());
    // The report line has the form "name: width×height", and the PNG is read back to confirm it
    // has that size.
    EXPECT_EQ(SnapshotMode::report().back(), "01-shown: 420×330");
    EXPECT_EQ(QImageReader(Desktop::fromPath(folder / "windows/01-shown.png")).size(),
              QSize(420, 330));

    SnapshotMode::save("02-never-shown", &neverShown);
    EXPECT_EQ(SnapshotMode::report().back(), "02-never-shown: no image");
    SnapshotMode::save("03-no-window", nullptr);
    EXPECT_EQ(SnapshotMode::report().back(), "03-no-window: no image");
    EXPECT_FALSE(fs::exists(folder / "windows/02-never-shown.png"));

    // An output folder that cannot be made: the image is not listed.
    testing::writeFile(folder / "a file", "");
    // This path lies under a regular file, so the folder cannot be created, and the report gives a
    // reason after the dash instead of listing an image.
    SnapshotMode::useFolder(folder / "a file/windows");
    SnapshotMode::save("04-unwritable", shown.get());
    EXPECT_TRUE(SnapshotMode::report().back().starts_with("04-unwritable: not written — "))
        << SnapshotMode::report().back();
}

TEST(SnapshotImaging, ANewWindowIsTheTallestOfTheWideOnes) {
    auto before = shownWindow(QSize(800, 700));
    // The 800×700 window already exists when the search starts; otherwise it would be the tallest
    // wide window.
    SnapshotMode::NewWindowSearch search;
    EXPECT_EQ(search.look().tallest, nullptr) << "windows there before are never taken";

    auto narrow = shownWindow(QSize(300, 900));
    EXPECT_EQ(search.look().tallest, nullptr) << "300 points wide is too narrow";

    auto low = shownWindow(QSize(500, 320));
    SnapshotMode::NewWindowSearch::Look look = search.look();
    // The 300-wide window is also new but too narrow, so only this 500×320 window qualifies, even
    // though it is not tall enough to count as found.
    EXPECT_EQ(look.tallest, low.get()) << "taken after the last look";
    EXPECT_FALSE(look.found) << "320 points tall is not enough";

    auto offer = shownWindow(QSize(480, 321));
    auto asTall = shownWindow(QSize(600, 321));
    look = search.look();
    // Both windows are 321 tall; the one shown first wins the tie, even though the other is wider.
    EXPECT_EQ(look.tallest, offer.get()) << "the earlier of two as tall";
    EXPECT_TRUE(look.found);

    offer->hide();
    EXPECT_EQ(search.look().tallest, asTall.get()) << "hidden windows are not taken";
}

TEST(SnapshotImaging, TheTestPictureHasTheSkyAboveAndTheGrassBelow) {
    QImage picture = SnapshotMode::makeTestPicture();
    // The horizon lies between rows 590 and 610. The orange area's top edge falls between rows 410
    // and 430 in column 600, its left edge between columns 440 and 460 in row 600, and it ends
    // above row 790.
    ASSERT_EQ(picture.size(), QSize(1200, 1200));
    EXPECT_FALSE(picture.hasAlphaChannel());
    struct Sample {
        QPoint at; // from the top left
        QColor colour;
    };
    // Colours are given as fractions. For example, 0.55 × 255 = 140.25 for red, so the expected
    // 8-bit values come from rounding.
    const QColor sky = QColor::fromRgbF(0.55f, 0.75f, 0.95f);
    const QColor grass = QColor::fromRgbF(0.45f, 0.7f, 0.4f);
    const QColor orange = QColor::fromRgbF(0.95f, 0.55f, 0.2f);
    for (const Sample &sample : std::vector<Sample>{
             {{10, 10}, sky},
             {{1190, 590}, sky},
             {{10, 610}, grass},
             {{1190, 1190}, grass},
             {{600, 600}, orange},
             {{600, 430}, orange},
             {{460, 600}, orange},
             {{600, 410}, sky},
             {{440, 590}, sky},
             {{440, 610}, grass},
             {{600, 790}, grass},
         }) {
        QColor got = picture.pixelColor(sample.at);
        // A tolerance of 1 per 0–255 channel absorbs the rounding between the fractional colours
        // and the stored pixels.
        EXPECT_NEAR(got.red(), sample.colour.red(), 1) << sample.at.x() << "," << sample.at.y();
        EXPECT_NEAR(got.green(), sample.colour.green(), 1) << sample.at.x() << "," << sample.at.y();
        EXPECT_NEAR(got.blue(), sample.colour.blue(), 1) << sample.at.x() << "," << sample.at.y();
    }
}

} // namespace
} // namespace plumet
