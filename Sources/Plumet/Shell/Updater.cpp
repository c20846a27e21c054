/*
 * Fetches the signed update feed and acts on it. `Updater::start` makes one UpdateController,
 * parented to the application, when the build carries a feed address and key, and schedules a
 * first check. `checkForUpdates` fetches the feed under size and time limits and passes its bytes
 * to `take`, which reads it through UpdateFeed, remembers what it found and shows the update
 * window or, for an asked check, an alert. Every path ends with `checkFinished`.
 */
#include "Shell/Updater.hpp"

#include "Desktop/Dialogs.hpp"
#include "Shell/UpdateWindow.hpp"

#include <QCoreApplication>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>

namespace plumet {

namespace {

// A feed is a few kilobytes; anything far larger is not one.
constexpr qint64 feedLimit = 1 << 20;
// Thirty seconds without data ends a transfer; the first check waits five seconds after start.
constexpr int feedTimeoutMs = 30000;
constexpr int firstCheckDelayMs = 5000;

} // namespace

UpdateSettings UpdateSettings::ofThisBuild() {
    return {QStringLiteral(PLUMET_UPDATE_FEED), QByteArrayLiteral(PLUMET_UPDATE_PUBLIC_KEY)};
}

UpdateController::UpdateController(UpdateSettings settings, QObject *parent)
    : QObject(parent), settings_(std::move(settings)) {}

QUrl UpdateController::feedURL() const {
    return QUrl(Updater::feedURLOverride().value_or(settings_.feedURL));
}

void UpdateController::checkForUpdates(Check check) {
    QUrl url = feedURL();
    // The build's own feed is only believed over HTTPS; a test may point the
    // check at any address, a local file included.
    if (!Updater::feedURLOverride() && url.scheme() != "https") {
        qWarning("Talewick: the update feed %s is not an https address; not checked",
                 qPrintable(url.toString()));
        // Emitted even when nothing was fetched, so whoever waits for the check is not left
        // waiting.
        emit checkFinished();
        return;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(feedTimeoutMs);
    QNetworkReply *reply = network_.get(request);
    // Tied to the reply, so the connection goes with it; an abort ends the reply with an error,
    // which takes the error path below.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > feedLimit)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, check] {
        // Deleted later, since the reply is still emitting `finished`.
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            qWarning("Talewick: the update feed could not be read: %s",
                     qPrintable(reply->errorString()));
            if (check == Check::asked)
                Desktop::service<Dialogs>().alert(
                    QString("Talewick could not look for updates: %1").arg(reply->errorString()));
            emit checkFinished();
            return;
        }
        // At most feedLimit bytes are read, so the signature is checked against a cut body when
        // the reply was longer.
        take(reply->read(feedLimit), check);
    });
}

void UpdateController::take(const QByteArray &bytes, Check check) {
    QString problem;
    std::optional<UpdateFeed> feed = UpdateFeed::read(bytes, settings_.publicKey, &problem);
    if (!feed) {
        // A feed that is not the publisher's shows nothing at all.
        qWarning("Talewick: update feed refused: %s", qPrintable(problem));
        // Cleared, so a refused feed leaves no finding from an earlier check.
        lastFound_.reset();
        emit checkFinished();
        return;
    }
    lastFound_ = feed->newerThan(QCoreApplication::applicationVersion());
    // A scheduled check that finds nothing newer stays silent.
    if (lastFound_)
        UpdateWindow::show(*lastFound_);
    else if (check == Check::asked)
        Desktop::service<Dialogs>().alert(QString("Talewick %1 is the newest version.")
                                              .arg(QCoreApplication::applicationVersion()));
    emit checkFinished();
}

Updater &Updater::shared() {
    static Updater updater;
    return updater;
}

// The controller is owned by the application object; if that deleted it first, the QPointer is
// null and the delete does nothing.
Updater::~Updater() { delete controller_.data(); }

void Updater::start() {
    start(UpdateSettings::ofThisBuild());
    // The timer is tied to the controller: one replaced or deleted within the delay never checks.
    if (UpdateController *made = controller_)
        QTimer::singleShot(firstCheckDelayMs, made,
                           [made] { made->checkForUpdates(UpdateController::Check::scheduled); });
}

void Updater::start(const UpdateSettings &settings) {
    if (!settings.complete())
        return;
    delete controller_.data();
    controller_ = new UpdateController(settings, QCoreApplication::instance());
}

std::optional<QString> Updater::feedURLOverride() {
    if (!qEnvironmentVariableIsSet("PLUMET_FEED_OVERRIDE"))
        return std::nullopt;
    return qEnvironmentVariable("PLUMET_FEED_OVERRIDE");
}

} // namespace plumet
