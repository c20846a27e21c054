#include "Window/PictureSign.hpp"

#include "Desktop/Icons.hpp"
#include "Desktop/MessageText.hpp"
#include "Desktop/QtText.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <filesystem>

namespace plumet {

namespace {

const QColor plate(255, 255, 255, 235);
const QColor ink(0x20, 0x20, 0x20);

// The plate the sign stands on: light, so the words read on any picture,
// with a red edge on whole pixels, so it reads as a fault and not as part
// of the page.
void paintPlate(QPainter &painter, const QRectF &rect, double radius) {
    painter.setPen(QPen(Icons::red, 2));
    painter.setBrush(plate);
    painter.drawRoundedRect(QRectF(rect.toRect()), radius, radius);
}

} // namespace

std::optional<std::string> PictureSign::message(const CheckReport &report, const Book &book,
                                                const Page &page, const std::string &lang) {
    std::optional<std::string> shown = page.imagePath(lang);
    if (!shown)
        return std::nullopt;
    // A finding of no edition is about the main edition's picture, which
    // this edition shows too unless it has another of its own. The finding
    // must name the file the page names now: a report made before the
    // picture was replaced speaks of the old one.
    bool showsMain = shown == page.imagePath(book.mainLanguage());
    const std::string named = "The picture file " + *shown + " ";
    for (const Issue &issue : report.issues) {
        if (issue.code != "picture-missing" || issue.level != Issue::Level::error ||
            issue.page != page.id || !issue.message.starts_with(named))
            continue;
        if (issue.lang ? *issue.lang == lang : showsMain)
            return issue.message;
    }
    return std::nullopt;
}

QString PictureSign::fileName(const Page &page, const std::string &lang) {
    std::optional<std::string> path = page.imagePath(lang);
    if (!path)
        return {};
    return Desktop::toQString(std::filesystem::path(*path).filename().string());
}

void PictureSign::paintOnCard(QPainter &painter, const QRectF &area, const QString &fileName,
                              const QFont &font) {
    QFont small = font;
    small.setPointSizeF(font.pointSizeF() * 0.8);
    QFontMetricsF metrics(small);
    const double icon = std::min(20.0, area.height() / 3);
    const double inset = 4;
    QRectF rect(area.left() + inset, 0, area.width() - 2 * inset,
                icon + metrics.height() + 3 * inset);
    rect.moveCenter(QPointF(area.center().x(), area.center().y()));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    paintPlate(painter, rect, 3);
    Icons::themed("image-missing")
        .paint(
            &painter,
            QRectF(rect.center().x() - icon / 2, rect.top() + inset, icon, icon).toAlignedRect());
    QRectF line(rect.left() + inset, rect.top() + 2 * inset + icon, rect.width() - 2 * inset,
                metrics.height());
    painter.setFont(small);
    painter.setPen(ink);
    painter.drawText(line, Qt::AlignCenter,
                     metrics.elidedText(fileName, Qt::ElideMiddle, line.width()));
    painter.restore();
}

// Words wrap where they end, and a word wider than the line (a long path
// in a received book) within itself, so that nothing runs past the sign.
static QTextOption wrapping() {
    QTextOption option(Qt::AlignLeft | Qt::AlignVCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

// The height of `text` wrapped to `width` as `wrapping` wraps it.
static double wrappedHeight(const QString &text, const QFont &font, double width) {
    QTextLayout layout(text, font);
    layout.setTextOption(wrapping());
    layout.beginLayout();
    double height = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        height += line.height();
    }
    layout.endLayout();
    return height;
}

void PictureSign::paintOnPage(QPainter &painter, const QRectF &page, const QString &message,
                              const QFont &font) {
    const double icon = 32;
    const double inset = 10;
    double width = std::min(page.width() * 0.84, 460.0);
    double textWidth = width - icon - 3 * inset;
    if (textWidth < 40)
        return;
    // The message may quote a received book's path at any length: it is cut
    // as an alert cuts it, and the sign never grows past half the page.
    QString text = Desktop::boundedMessage(message);
    double height = std::min(std::max(icon, wrappedHeight(text, font, textWidth)) + 2 * inset,
                             page.height() / 2);
    QRectF rect(page.center().x() - width / 2, page.top() + page.height() * 0.1, width, height);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    paintPlate(painter, rect, 6);
    Icons::themed("image-missing")
        .paint(&painter,
               QRectF(rect.left() + inset, rect.top() + inset, icon, icon).toAlignedRect());
    QRectF words(rect.left() + 2 * inset + icon, rect.top() + inset, textWidth, height - 2 * inset);
    painter.setClipRect(words);
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(words, text, wrapping());
    painter.restore();
}

} // namespace plumet
