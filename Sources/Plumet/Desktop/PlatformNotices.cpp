/*
 * Drops the platform plugin's "This plugin does not support " warnings and hands every other
 * message to the handler it replaced, or prints it to standard error.
 */
#include "Desktop/PlatformNotices.hpp"

#include <QString>
#include <QtGlobal>

#include <cstdio>

namespace plumet {

namespace {

QtMessageHandler passOn = nullptr;

void filter(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (type == QtWarningMsg && message.startsWith(QLatin1String("This plugin does not support ")))
        return;
    if (passOn) {
        passOn(type, context, message);
        return;
    }
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

} // namespace

void Desktop::quietPlatformNotices() {
    static bool installed = false;
    // Installing a second time would record filter as its own predecessor and loop.
    if (!installed)
        passOn = qInstallMessageHandler(filter);
    installed = true;
}

} // namespace plumet
