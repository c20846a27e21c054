// The update checker: made only with a feed address and a key, it believes
// only feeds signed with that key and tells of a newer version in a window
// whose button opens the download page.
#include "Shell/AppMenus.hpp"
#include "Shell/PlumetApp.hpp"
#include "Shell/UpdateFeed.hpp"
#include "Shell/UpdateWindow.hpp"
#include "Shell/Updater.hpp"

#include "Plumet/Support/FeedSigning.hpp"
#include "Plumet/Support/ShellTesting.hpp"
#include "Plumet/Support/StoreTesting.hpp"
#include "Support/FakeAITools.hpp"
#include "Support/TemporaryFolder.hpp"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QUrl>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using testing::FeedSigner;
using ::testing::HasSubstr;
using testing::StandInDesktop;
using testing::TemporaryFolder;

// The releases are out of order on purpose. 0.10.0 is the newest only when versions compare as
// numbers, since 10 is greater than 9. The last release's page is a file URL, which the reader
// drops, so its higher version never counts.
const QByteArray releases = R"({"releases": [
  {"version": "0.0.9", "notes": "Old.", "page": "https://talewick.example/0.0.9"},
  {"version": "0.10.0", "notes": "Spreads <b>and</b> pages.\nFaster export.",
   "page": "https://talewick.example/download"},
  {"version": "0.9.5", "notes": "Between.", "page": "https://talewick.example/0.9.5"},
  {"version": "7.0", "notes": "A page that is no web page.", "page": "file:///etc/passwd"}
]})";

// The warnings the application logs while the object lives.
class LogCapture {
  public:
    // The constructor remembers the previous handler so the destructor can put it back. The
    // captured lines live in a function-local static, so they build up across every LogCapture in
    // the process and are never cleared.
    LogCapture() { previous_ = qInstallMessageHandler(&LogCapture::handle); }
    ~LogCapture() { qInstallMessageHandler(previous_); }
    static std::string all() { return lines().join("\n").toStdString(); }

  private:
    static QStringList &lines() {
        static QStringList captured;
        return captured;
    }
    // Type and context are ignored, so all messages are captured alike. They are not passed on to
    // the previous handler.
    static void handle(QtMsgType, const QMessageLogContext &, const QString &message) {
        lines().append(message);
    }
    QtMessageHandler previous_;
};

// A feed served from a file through PLUMET_FEED_OVERRIDE.
struct FeedFile {
    // Members are destroyed in reverse order, so the environment variable is restored before the
    // folder holding the feed file goes.
    TemporaryFolder folder;
    testing::ScopedEnvironment environment;

    explicit FeedFile(const QByteArray &feed) {
        testing::writeFile(folder / "feed.txt", feed.toStdString());
        // Through the override, the controller reads this file URL instead of the address in its
        // settings (see the "file" scheme check below).
        environment.set(
            "PLUMET_FEED_OVERRIDE",
            QUrl::fromLocalFile(Desktop::fromPath(folder / "feed.txt")).toString().toStdString());
    }
};

UpdateSettings settingsFor(const FeedSigner &signer) {
    // The address is never fetched while an override is set. The key is the one that will verify
    // the signer's feeds.
    return {"https://talewick.example/feed", signer.publicKey()};
}

// Runs one check and waits for its end.
void check(UpdateController &controller, UpdateController::Check kind) {
    // The spy exists before the call, so a check that finishes inside checkForUpdates is still
    // seen and nothing waits. Otherwise it waits up to patientMilliseconds. A failed ASSERT
    // returns only from this helper.
    QSignalSpy finished(&controller, &UpdateController::checkFinished);
    controller.checkForUpdates(kind);
    if (finished.isEmpty()) {
        ASSERT_TRUE(finished.wait(testing::patientMilliseconds()));
    }
}

TEST(Updater, WithoutBothSettingsNoControllerIsMade) {
    StandInDesktop desktop;
    FeedSigner signer;
    const UpdateSettings incomplete[] = {
        {}, {"https://talewick.example/feed", {}}, {{}, signer.publicKey()}};
    for (const UpdateSettings &settings : incomplete) {
        Updater updater;
        updater.start(settings);
        EXPECT_EQ(updater.controller(), nullptr) << settings.feedURL.toStdString();
    }
    // This build carries neither, and "Check for Updates…" then does nothing.
    EXPECT_FALSE(UpdateSettings::ofThisBuild().complete());
    // The shared updater, started without settings, makes no controller either, since the build's
    // settings are incomplete.
    Updater::shared().start();
    EXPECT_EQ(Updater::shared().controller(), nullptr);
    PlumetApp app;
    app.menus().action(MenuCommand::checkForUpdates)->trigger();
    // Waiting 100 ms gives a deferred window or alert time to appear before their absence is
    // asserted.
    QTest::qWait(100);
    EXPECT_EQ(UpdateWindow::window(), nullptr);
    EXPECT_TRUE(desktop.dialogs.alerts.empty());
}

TEST(Updater, ASignedFeedWithANewerVersionShowsTheUpdateWindow) {
    // Version 0.9.1 is older than 0.10.0 but newer than 0.0.9, so only the 0.10.0 release is
    // offered.
    QCoreApplication::setApplicationVersion("0.9.1");
    StandInDesktop desktop;
    FeedSigner signer;
    FeedFile served(signer.feed(releases));
    Updater updater;
    updater.start(settingsFor(signer));
    ASSERT_TRUE(updater.controller());
    EXPECT_EQ(updater.controller()->feedURL().scheme(), "file") << "the override wins";
    // Even a scheduled check shows the window when something newer exists.
    check(*updater.controller(), UpdateController::Check::scheduled);

    ASSERT_TRUE(updater.controller()->lastFound());
    EXPECT_EQ(updater.controller()->lastFound()->version, "0.10.0");
    UpdateWindow *window = UpdateWindow::window();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    std::vector<std::string> texts;
    for (QLabel *label : window->findChildren<QLabel *>())
        texts.push_back(label->text().toStdString());
    EXPECT_THAT(texts, ::testing::Contains("Talewick 0.10.0 is out — you have 0.9.1."));
    auto *notes = window->findChild<QPlainTextEdit *>("updateNotes");
    ASSERT_TRUE(notes);
    // The notes are plain text, so the markup and the newline appear as written.
    EXPECT_EQ(notes->toPlainText(), "Spreads <b>and</b> pages.\nFaster export.");

    window->findChild<QPushButton *>("openDownloadPage")->click();
    EXPECT_THAT(desktop.browser.opened, ElementsAre(QUrl("https://talewick.example/download")));
    // Opening the download page also closes the window.
    EXPECT_TRUE(testing::waitUntil([] { return UpdateWindow::window() == nullptr; }));
}

// A feed changed on its way, or signed with another key, shows nothing and
// is logged; nothing is opened.
TEST(Updater, AFeedThatIsNotThePublishersShowsNothing) {
    QCoreApplication::setApplicationVersion("0.1.0");
    // The two signers are built with different arguments, and this test relies on them holding
    // different keys.
    FeedSigner publisher(7);
    FeedSigner stranger(8);
    QByteArray tampered = publisher.feed(releases);
    tampered.replace("talewick.example/download", "talewick.example/evil!!!");
    // Four feeds are tried: one signed by the stranger, one signed by the publisher and then
    // altered, an unsigned one, and an unsigned one with a leading newline. Version 0.1.0 is below
    // 0.10.0, so only the refusal keeps a release from being found.
    const QByteArray feeds[] = {stranger.feed(releases), tampered, releases, "\n" + releases};
    for (const QByteArray &feed : feeds) {
        StandInDesktop desktop;
        LogCapture log;
        FeedFile served(feed);
        UpdateController controller(settingsFor(publisher));
        check(controller, UpdateController::Check::asked);
        EXPECT_EQ(controller.lastFound(), std::nullopt);
        EXPECT_EQ(UpdateWindow::window(), nullptr);
        EXPECT_TRUE(desktop.dialogs.alerts.empty());
        EXPECT_TRUE(desktop.browser.opened.empty());
        EXPECT_THAT(LogCapture::all(), HasSubstr("signature"));
    }
}

TEST(Updater, NothingNewerSaysSoOnlyWhenAsked) {
    // The app's version equals the newest release, so nothing in the feed is newer.
    QCoreApplication::setApplicationVersion("0.10.0");
    FeedSigner signer;
    FeedFile served(signer.feed(releases));
    StandInDesktop desktop;
    UpdateController controller(settingsFor(signer));
    // A scheduled check with nothing newer stays silent. Only the asked check after it adds an
    // alert.
    check(controller, UpdateController::Check::scheduled);
    EXPECT_TRUE(desktop.dialogs.alerts.empty());
    check(controller, UpdateController::Check::asked);
    EXPECT_THAT(desktop.dialogs.alerts, ElementsAre("Talewick 0.10.0 is the newest version."));
    EXPECT_EQ(UpdateWindow::window(), nullptr);

    // A feed that cannot be read says so when asked.
    fs::remove(served.folder / "feed.txt");
    check(controller, UpdateController::Check::asked);
    ASSERT_EQ(desktop.dialogs.alerts.size(), 2u);
    EXPECT_THAT(desktop.dialogs.alerts.back(), HasSubstr("could not look for updates"));
}

// The build's own feed is fetched only over HTTPS.
TEST(Updater, TheBuildsFeedMustBeHTTPS) {
    FeedSigner signer;
    LogCapture log;
    StandInDesktop desktop;
    testing::ScopedEnvironment environment;
    // With the override cleared, the settings' own address is used. Its http scheme is refused and
    // logged, so nothing is found.
    environment.unset("PLUMET_FEED_OVERRIDE");
    UpdateController controller({"http://talewick.example/feed", signer.publicKey()});
    check(controller, UpdateController::Check::asked);
    EXPECT_THAT(LogCapture::all(), HasSubstr("not an https address"));
    EXPECT_EQ(controller.lastFound(), std::nullopt);
}

TEST(UpdateFeed, VersionsCompareAsNumbers) {
    struct Case {
        const char *a;
        const char *b;
        int order;
    };
    const Case cases[] = {
        {"0.10.0", "0.9.1", 1}, {"1.2", "1.2.0", 0},      {"1.2.1", "1.2", 1},
        {"2-beta", "2", -1},    {"2-beta", "2-rc", -1},   {"10", "9", 1},
        {"0.1.0", "0.1.0", 0},  {"1.0.0", "1.0.0.1", -1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(compareVersions(c.a, c.b), c.order) << c.a << " " << c.b;
        // Each pair is also checked reversed, so the comparison must be antisymmetric.
        EXPECT_EQ(compareVersions(c.b, c.a), -c.order) << c.b << " " << c.a;
    }
}

TEST(UpdateFeed, KeepsOnlyReleasesWithAWebPage) {
    FeedSigner signer;
    // read checks the signature against the given key before it uses the releases.
    auto feed = UpdateFeed::read(signer.feed(releases), signer.publicKey());
    ASSERT_TRUE(feed);
    std::vector<std::string> versions;
    for (const UpdateRelease &release : feed->releases)
        versions.push_back(release.version.toStdString());
    // The file-URL release is dropped, and the rest keep their feed order.
    EXPECT_THAT(versions, ElementsAre("0.0.9", "0.10.0", "0.9.5"));
    // newerThan picks the newest release above the given version. Above 0.9.5 that is 0.10.0, and
    // above 1.0 there is none.
    EXPECT_EQ(feed->newerThan("0.9.5")->version, "0.10.0");
    EXPECT_EQ(feed->newerThan("1.0"), std::nullopt);

    QString problem;
    // A correctly signed feed that is a JSON array has no releases to list.
    EXPECT_EQ(UpdateFeed::read(signer.feed("[1, 2]"), signer.publicKey(), &problem), std::nullopt);
    EXPECT_EQ(problem, "the feed lists no releases");
    // A key that cannot be decoded fails as a signature mismatch, and the reason is written into
    // problem.
    EXPECT_EQ(UpdateFeed::read(signer.feed(releases), "not base64 at all!", &problem),
              std::nullopt);
    EXPECT_EQ(problem, "the feed's signature is not the publisher's");
}

} // namespace
} // namespace plumet
