// The launch: the choice of the snapshot mode, the paths among the
// arguments, books handed over by a second launch, and the program as a
// whole.
#include "Shell/AppDelegate.hpp"
#include "Shell/BookWindowLoader.hpp"
#include "Shell/DocumentTypes.hpp"
#include "Shell/PlumetApp.hpp"
#include "Shell/SingleInstance.hpp"
#include "Shell/WelcomeWindow.hpp"
#include "Snapshot/SnapshotMode.hpp"

#include "Desktop/UserSettings.hpp"
#include "Plumet/Support/ShellTesting.hpp"
#include "Plumet/Support/StoreTesting.hpp"
#include "Support/TemporaryFolder.hpp"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::ElementsAre;
using testing::makeBook;
using testing::StandInDesktop;
using testing::TemporaryFolder;
using testing::waitUntil;

TEST(Launch, SnapshotFolderFollowsTheFirstFlag) {
    fs::path here = fs::current_path();
    struct Case {
        QStringList arguments;
        std::optional<fs::path> folder;
    };
    const Case cases[] = {
        {{"Plumet"}, std::nullopt},
        {{"Plumet", "--snapshot-windows"}, std::nullopt},
        {{"Plumet", "--snapshot-windows", "shots"}, here / "shots"},
        {{"Plumet", "--book", "b.twik", "--snapshot-windows", "/out/a", "--snapshot-windows",
          "/out/b"},
         fs::path("/out/a")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SnapshotMode::folder(c.arguments), c.folder)
            << c.arguments.join(' ').toStdString();
}

TEST(Launch, DocumentPathsLeaveTheOptionsOut) {
    EXPECT_THAT(AppDelegate::documentPaths({"Plumet", "Moon.twik", "--snapshot-windows", "out",
                                            "--book", "b.twik", "--verbose", "Scan.pdf"}),
                ElementsAre("Moon.twik", "Scan.pdf"));
    EXPECT_TRUE(AppDelegate::documentPaths({"Plumet"}).empty());
}

// Books handed over together open in their order; a PDF among them leads
// into its import first, and the books after it wait for its panels.
TEST(Launch, OpensHandedOverPathsInOrder) {
    TemporaryFolder shelf;
    StandInDesktop desktop;
    fs::path a = makeBook(shelf / "A.twik");
    fs::path c = makeBook(shelf / "C.twik");
    testing::writeFile(shelf / "B.pdf", "%PDF-1.4 not really");
    PlumetApp app;
    AppDelegate delegate(app);
    app.showWelcome();
    delegate.open({a, shelf / "B.pdf", c});
    EXPECT_TRUE(app.bookWindows().empty()) << "once the event loop is free";
    ASSERT_TRUE(waitUntil([&] { return app.bookWindows().size() == 2; }));
    EXPECT_THAT(desktop.dialogs.panels, ElementsAre("Save the Imported Book"));
    EXPECT_THAT(app.router().recent(), ElementsAre(c, a));
}

// The books open in front of the welcome window, which stays behind them.
TEST(Launch, ANormalLaunchOpensItsBooksAndKeepsTheWelcomeWindow) {
    TemporaryFolder shelf;
    StandInDesktop desktop;
    fs::path moon = makeBook(shelf / "Moon.twik");
    PlumetApp app;
    AppDelegate delegate(app);
    delegate.didFinishLaunching({"Plumet", Desktop::fromPath(moon)});
    ASSERT_TRUE(app.welcomeWindow());
    EXPECT_FALSE(app.bookWindow(moon)) << "once the welcome window is on screen";
    EXPECT_TRUE(waitUntil([&] { return app.bookWindow(moon) != nullptr; }));
    QTest::qWait(500);
    ASSERT_TRUE(app.welcomeWindow());
    EXPECT_TRUE(app.welcomeWindow()->isVisible()) << "books from the launch leave it open";
}

// The snapshot mode is a launch of its own: without a book its tour ends at
// once, and the program writes the report and quits by itself (a normal
// launch waits on its welcome window), with nothing of the normal launch
// started: no release notes.
TEST(Launch, TheSnapshotModeStartsNothingElse) {
    TemporaryFolder out;
    QProcess plumet;
    plumet.start(PLUMET_PROGRAM, {"--snapshot-windows", Desktop::fromPath(out.path())});
    ASSERT_TRUE(plumet.waitForFinished(testing::patientMilliseconds())) << "quits by itself";
    EXPECT_EQ(plumet.exitCode(), 0);
    EXPECT_EQ(testing::readFile(out / "report.txt"), "no --book given\npassed 0, failed 0");
    EXPECT_EQ(UserSettings::string("plumet.lastSeenVersion"), std::nullopt) << "no release notes";
}

// A second launch hands its paths, made absolute, to the instance that runs
// and ends; the first opens them.
TEST(Launch, ASecondLaunchHandsItsPathsToTheFirst) {
    TemporaryFolder folder;
    QString socket = Desktop::fromPath(folder / "instance.socket");
    SingleInstance first(socket);
    EXPECT_FALSE(first.handOverOrListen({}));
    QFileInfo socketFile(socket);
    ASSERT_TRUE(socketFile.exists());
    EXPECT_EQ(socketFile.permissions() &
                  (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions{});

    QSignalSpy received(&first, &SingleInstance::pathsReceived);
    SingleInstance second(socket);
    EXPECT_TRUE(second.handOverOrListen({"Moon.twik", "/books/Sun.twik", "zoë's book.twik"}));
    ASSERT_TRUE(received.wait(testing::patientMilliseconds()));
    QString here = QDir::currentPath();
    EXPECT_EQ(received.front().front().toStringList(),
              (QStringList{here + "/Moon.twik", "/books/Sun.twik", here + "/zoë's book.twik"}));

    SingleInstance third(socket);
    EXPECT_TRUE(third.handOverOrListen({}));
    ASSERT_TRUE(received.wait(testing::patientMilliseconds()));
    EXPECT_EQ(received.back().front().toStringList(), QStringList{});
}

TEST(Launch, ASocketLeftByACrashedInstanceIsReplaced) {
    TemporaryFolder folder;
    QString socket = Desktop::fromPath(folder / "instance.socket");
    testing::writeFile(folder / "instance.socket", "left behind");
    SingleInstance instance(socket);
    EXPECT_FALSE(instance.handOverOrListen({}));
    QSignalSpy received(&instance, &SingleInstance::pathsReceived);
    SingleInstance later(socket);
    EXPECT_TRUE(later.handOverOrListen({"/a.twik"}));
    EXPECT_TRUE(received.wait(testing::patientMilliseconds()));
}

// The program itself: a second start hands its book to the first and ends;
// the first remembers the book as it opens it.
TEST(Launch, TheProgramRunsOnceAndOpensWhatALaterStartGivesIt) {
    TemporaryFolder shelf;
    fs::path book = makeBook(shelf / "Moon.twik");
    QProcess first;
    first.start(PLUMET_PROGRAM, {});
    ASSERT_TRUE(first.waitForStarted(testing::patientMilliseconds()));
    QString socket = SingleInstance::defaultSocketPath();
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(socket); }));

    QProcess second;
    second.setWorkingDirectory(Desktop::fromPath(shelf.path()));
    second.start(PLUMET_PROGRAM, {"Moon.twik"});
    ASSERT_TRUE(second.waitForFinished(testing::patientMilliseconds()));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(waitUntil([&] {
        auto recent = UserSettings::strings("plumet.recent");
        return !recent.empty() && recent.front() == book.string();
    }));

    first.terminate();
    ASSERT_TRUE(first.waitForFinished(testing::patientMilliseconds()));
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_EQ(first.readAllStandardError().toStdString(), "");
}

TEST(DocumentTypes, SavePanelNamesBecomeBookFolders) {
    struct Case {
        const char *typed;
        const char *folder;
    };
    const Case cases[] = {
        {"/b/Moon Hare", "/b/Moon Hare.twik"},   {"/b/Moon.twik", "/b/Moon.twik"},
        {"/b/Moon.TWIK", "/b/Moon.TWIK"},        {"/b/Tale.v2", "/b/Tale.v2.twik"},
        {"/b/Old.plumet", "/b/Old.plumet.twik"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DocumentTypes::bookFolder(c.typed), fs::path(c.folder)) << c.typed;
    EXPECT_TRUE(DocumentTypes::hasExtension("Scan.PDF", "pdf"));
    EXPECT_FALSE(DocumentTypes::hasExtension("Scan.pdfx", "pdf"));
    EXPECT_FALSE(DocumentTypes::hasExtension("pdf", "pdf"));
}

} // namespace
} // namespace plumet
