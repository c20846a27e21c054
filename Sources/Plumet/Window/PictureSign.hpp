#pragma once

#include "Check/CheckReport.hpp"
#include "Model/Book.hpp"

#include <QFont>
#include <QRectF>
#include <QString>

#include <optional>
#include <string>

class QPainter;

namespace plumet {

// The sign a page shows, on its card and on the canvas, where the picture it
// names cannot be shown: its file is missing, or it is there and gives no
// picture (it does not decode). The check says so; the sign repeats it where
// the author looks, since the page itself then shows only white.
namespace PictureSign {

// The check's message for the picture the page shows in the edition: its
// "picture-missing" error in that edition, or in none when the edition
// shows the same file as the main edition (`book`'s), naming the file the
// page names now. Absent when the check found nothing wrong with it.
std::optional<std::string> message(const CheckReport &report, const Book &book, const Page &page,
                                   const std::string &lang);

// The last part of the picture's path as the page names it for the edition.
QString fileName(const Page &page, const std::string &lang);

// The card's sign across the middle of its picture `area`: the missing
// picture symbol over the file's name, cut in its middle where it is long.
void paintOnCard(QPainter &painter, const QRectF &area, const QString &fileName, const QFont &font);

// The canvas's sign near the top of the page drawn at `page`: the symbol
// beside the check's whole message, wrapped to the sign's width.
void paintOnPage(QPainter &painter, const QRectF &page, const QString &message, const QFont &font);

} // namespace PictureSign
} // namespace plumet
