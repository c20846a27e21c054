// The desktop application's entry point. Everything it runs lives in the
// PlumetApp library, which the tests link too.
#include "Desktop/ApplicationIcon.hpp"
#include "Desktop/PlatformNotices.hpp"
#include "Desktop/QtText.hpp"
#include "Desktop/QuitSignals.hpp"
#include "Shell/AppDelegate.hpp"
#include "Shell/PlumetApp.hpp"
#include "Shell/SingleInstance.hpp"
#include "Snapshot/SnapshotMode.hpp"

#include <QApplication>
#include <QTimer>

int main(int argc, char **argv) {
    using namespace plumet;
    plumet::Desktop::quietPlatformNotices();
    QApplication application(argc, argv);
    QApplication::setApplicationName("Plumet");
    QApplication::setApplicationDisplayName("Talewick");
    QApplication::setApplicationVersion(PLUMET_VERSION);
    QApplication::setDesktopFileName("org.talewick.Plumet");
    QApplication::setWindowIcon(Desktop::applicationIcon());
    Desktop::quitOnTerminationSignals();

    QStringList arguments = QApplication::arguments();
    // The snapshot mode drives windows of its own and starts nothing else;
    // every other launch hands its books to the instance that runs already,
    // if one does.
    std::optional<std::filesystem::path> snapshotFolder = SnapshotMode::folder(arguments);
    SingleInstance instance;
    if (!snapshotFolder) {
        QStringList paths;
        for (const auto &path : AppDelegate::documentPaths(arguments))
            paths.append(Desktop::fromPath(path));
        if (instance.handOverOrListen(paths))
            return 0;
    }

    PlumetApp plumet;
    QObject::connect(&plumet, &PlumetApp::quitRequested, &application, &QApplication::quit,
                     Qt::QueuedConnection);
    if (snapshotFolder) {
        QTimer::singleShot(
            0, &plumet, [&plumet, folder = *snapshotFolder] { SnapshotMode::run(folder, plumet); });
        return QApplication::exec();
    }

    AppDelegate delegate(plumet);
    QObject::connect(&instance, &SingleInstance::pathsReceived, &delegate,
                     [&](const QStringList &paths) {
                         std::vector<std::filesystem::path> documents;
                         for (const QString &path : paths)
                             documents.push_back(Desktop::toPath(path));
                         if (documents.empty())
                             plumet.bringForward();
                         delegate.open(documents);
                     });
    delegate.didFinishLaunching(arguments);

    // For the start-up benchmark: quit as soon as the first window is painted.
    if (qEnvironmentVariableIsSet("PLUMET_QUIT_AFTER_FIRST_PAINT"))
        plumet.quitAfterFirstPaint();
    return QApplication::exec();
}
