/*
 * Turns a system-clock time into the local time of day, written in the locale's short time format
 * with any seconds removed.
 */
#include "Desktop/TimeText.hpp"

#include <QDateTime>
#include <QRegularExpression>

namespace plumet {

QString Desktop::shortTime(std::chrono::system_clock::time_point when, const QLocale &locale) {
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch());
    QTime time = QDateTime::fromSecsSinceEpoch(seconds.count()).toLocalTime().time();
    QString format = locale.timeFormat(QLocale::ShortFormat);
    // Removes the separator and the seconds, so "h:mm:ss AP" becomes "h:mm AP"; a format without
    // seconds stays as it is.
    format.remove(QRegularExpression("[:.]ss"));
    return locale.toString(time, format);
}

} // namespace plumet
