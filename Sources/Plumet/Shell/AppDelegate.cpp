#include "Shell/AppDelegate.hpp"

#include "Desktop/QtText.hpp"
#include "Shell/PlumetApp.hpp"
#include "Shell/Updater.hpp"
#include "Shell/WhatsNew.hpp"
#include "Snapshot/SnapshotMode.hpp"

#include <QTimer>

namespace plumet {

AppDelegate::AppDelegate(PlumetApp &app, QObject *parent) : QObject(parent), app_(app) {}

std::vector<std::filesystem::path> AppDelegate::documentPaths(const QStringList &arguments) {
    std::vector<std::filesystem::path> paths;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == "--snapshot-windows" || argument == "--book") {
            ++i;
            continue;
        }
        if (argument.startsWith("--") || argument.isEmpty())
            continue;
        paths.push_back(Desktop::toPath(argument));
    }
    return paths;
}

bool AppDelegate::didFinishLaunching(const QStringList &arguments) {
    if (auto folder = SnapshotMode::folder(arguments)) {
        QTimer::singleShot(0, this, [this, folder = *folder] { SnapshotMode::run(folder, app_); });
        return true;
    }
    // Books given at launch are asked for before any window can open them:
    // the welcome window opens them as it comes on screen, and stays.
    for (const auto &path : documentPaths(arguments))
        app_.router().open(path);
    app_.showWelcome();
    QTimer::singleShot(0, this, [] {
        Updater::shared().start();
        WhatsNew::showIfUpdated();
    });
    return false;
}

void AppDelegate::open(const std::vector<std::filesystem::path> &paths) {
    QTimer::singleShot(0, this, [this, paths] {
        for (const auto &path : paths)
            app_.router().open(path);
    });
}

} // namespace plumet
