// The release notes: once per new version at launch, one window at a time,
// and "Got it" (or Return) closes it.
#include "Shell/WhatsNew.hpp"

#include "Desktop/UserSettings.hpp"
#include "Plumet/Support/StoreTesting.hpp"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace plumet {
namespace {

using ::testing::Contains;

// Closes the release-notes window if one is open, lets the event loop handle the close, then waits
// until WhatsNew::window() reports none, so the next case never finds the previous window.
void closeWindow() {
    if (QWidget *window = WhatsNew::window())
        window->close();
    QCoreApplication::processEvents();
    testing::waitUntil([] { return WhatsNew::window() == nullptr; });
}

TEST(WhatsNew, ShowsOnceAfterEachNewVersion) {
    struct Launch {
        const char *version;
        bool shown;
    };
    // A first launch, the same version again, an update, and a build
    // without a version.
    const Launch launches[] = {{"0.1.0", true}, {"0.1.0", false}, {"0.2.0", true}, {"", false}};
    // In order: the first launch of 0.1.0 shows the notes, the same version again does not, the
    // update to 0.2.0 shows them, and the empty version does not; the stored last-seen version
    // follows the application version every time, even when nothing is shown.
    for (const Launch &launch : launches) {
        QCoreApplication::setApplicationVersion(launch.version);
        EXPECT_EQ(WhatsNew::showIfUpdated(), launch.shown) << launch.version;
        EXPECT_EQ(WhatsNew::window() != nullptr, launch.shown) << launch.version;
        EXPECT_EQ(UserSettings::string("plumet.lastSeenVersion"), launch.version);
        closeWindow();
    }
}

TEST(WhatsNew, OneWindowThatGotItCloses) {
    QCoreApplication::setApplicationVersion("0.3.0");
    WhatsNew::show();
    QWidget *window = WhatsNew::window();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), "What's New in Talewick");
    EXPECT_EQ(window->size(), QSize(560, 640));
    // A second show while a window is open must hand back that same window rather than open
    // another.
    WhatsNew::show();
    EXPECT_EQ(WhatsNew::window(), window) << "the open window comes forward";

    std::vector<std::string> texts;
    // Gathers the text of every label, so the checks below do not depend on where each label sits
    // in the layout.
    for (QLabel *label : window->findChildren<QLabel *>())
        texts.push_back(label->text().toStdString());
    EXPECT_THAT(texts, Contains("What's new in Talewick 0.3.0"));
    EXPECT_THAT(texts, Contains("You're up to date. Here's what this version brings."));
    EXPECT_THAT(texts, Contains("Spreads or Pages"));

    // Return presses "Got it".
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_TRUE(testing::waitUntil([] { return WhatsNew::window() == nullptr; }));
    WhatsNew::show();
    ASSERT_TRUE(WhatsNew::window());
    // The button is found by its object name "gotIt", so renaming it breaks this lookup.
    WhatsNew::window()->findChild<QPushButton *>("gotIt")->click();
    EXPECT_TRUE(testing::waitUntil([] { return WhatsNew::window() == nullptr; }));
}

} // namespace
} // namespace plumet
