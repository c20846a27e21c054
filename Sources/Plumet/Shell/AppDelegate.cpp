/*
 * Turns launch arguments into document paths and hands them, and later open requests, to the app.
 * The work after launch is deferred through zero-delay timers, so it runs once the event loop
 * turns.
 */
#include "Shell/AppDelegate.hpp"

#include "Desktop/QtText.hpp"
#include "Shell/PlumetApp.hpp"
#include "Shell/Updater.hpp"
#include "Shell/WhatsNew.hpp"

#include <QTimer>

namespace plumet {

AppDelegate::AppDelegate(PlumetApp &app, QObject *parent) : QObject(parent), app_(app) {}

std::vector<std::filesystem::path> AppDelegate::documentPaths(const QStringList &arguments) {
    std::vector<std::filesystem::path> paths;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == "--snapshot-windows" || argument == "--book") {
            // An option that takes a value skips that value too; for example, "app --book x a.pdf"
            // yields only a.pdf.
            ++i;
            continue;
        }
        if (argument.startsWith("--") || argument.isEmpty())
            continue;
        paths.push_back(Desktop::toPath(argument));
    }
    return paths;
}

void AppDelegate::didFinishLaunching(const QStringList &arguments) {
    app_.openAtLaunch(documentPaths(arguments));
    QTimer::singleShot(0, this, [] {
        Updater::shared().start();
        WhatsNew::showIfUpdated();
    });
}

void AppDelegate::open(const std::vector<std::filesystem::path> &paths) {
    // The paths are captured by copy, since the caller's vector may be gone by the time the timer
    // fires.
    QTimer::singleShot(0, this, [this, paths] {
        for (const auto &path : paths)
            app_.router().open(path);
    });
}

} // namespace plumet
