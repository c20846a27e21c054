#pragma once

#include <QLocale>
#include <QString>

#include <chrono>

// How the windows write a time of day: the locale's short time in hours and
// minutes, without the seconds that some locales' short format carries
// ("11:55 AM", "11:55").
namespace plumet::Desktop {

QString shortTime(std::chrono::system_clock::time_point when, const QLocale &locale = QLocale());

} // namespace plumet::Desktop
