/*
 * Lays out and paints one page card: a rounded picture area of width times aspect, with a
 * missing-picture sign and issue badge over it, then a centred number caption with an optional
 * two-page mark. height, paint and twoPageMark repeat the same offsets, so a change to one must be
 * made in all three.
 */
#include "Window/PageThumb.hpp"
#include "Desktop/Icons.hpp"
#include "Window/PictureSign.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

namespace plumet {

namespace {

constexpr double padding = 4; // above and below a card of the pages list
constexpr double spacing = 4; // between the picture and the caption
constexpr double badgeSize = 16;

QFont captionFont(const QFont &font) {
    QFont caption = font;
    caption.setPointSizeF(font.pointSizeF() * 0.85);
    return caption;
}

} // namespace

// Padding above and below, then the picture, the gap and a 14-pixel caption line: for width 100
// and aspect 1.5 that is 8 + 150 + 4 + 14 = 176, or 168 when compact.
double PageThumb::height(double width) const {
    // The caption's height does not depend on the font here: a fixed line
    // keeps every card of the strip the same.
    return (compact ? 0 : 2 * padding) + width * aspect + spacing + 14;
}

QRectF PageThumb::twoPageMark(const QRectF &rect, const QFont &font) const {
    QFont caption = captionFont(font);
    QFontMetricsF metrics(caption);
    QString text = QString::number(number);
    // The caption block is the number plus, when twoPage, a gap and the 12-pixel mark, centred as
    // paint centres it; the mark starts after the number's advance and the gap.
    double width = metrics.horizontalAdvance(text) + (twoPage ? spacing + 12 : 0);
    double top = rect.top() + (compact ? 0 : padding) + rect.width() * aspect + spacing;
    double left = rect.center().x() - width / 2 + metrics.horizontalAdvance(text) + spacing;
    // One pixel down centres the 12-pixel mark in the 14-pixel caption line.
    return QRectF(left, top + 1, 12, 12);
}

void PageThumb::paint(QPainter &painter, const QRectF &rect, const QPalette &palette,
                      const QFont &font) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QRectF picture(rect.left(), rect.top() + (compact ? 0 : padding), rect.width(),
                   rect.width() * aspect);

    QPainterPath rounded;
    rounded.addRoundedRect(picture, 3, 3);
    // The clip covers only the fill and the sign; it is undone before the outline so the stroke is
    // not cut by it.
    painter.save();
    painter.setClipPath(rounded);
    if (image.isNull()) {
        QColor grey = palette.color(QPalette::PlaceholderText);
        grey.setAlphaF(0.15f);
        painter.fillRect(picture, grey);
    } else {
        painter.drawImage(picture, image);
    }
    if (!missingPicture.isEmpty())
        PictureSign::paintOnCard(painter, picture, missingPicture, font);
    painter.restore();
    painter.setPen(QPen(QColor(0, 0, 0, 31), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(rounded);

    // Info findings get no badge; a white disc inset by 2 sits under the 16-pixel icon so it reads
    // on any picture.
    if (worst && *worst != Issue::Level::info) {
        bool error = *worst == Issue::Level::error;
        QRectF badge(picture.right() - 4 - badgeSize, picture.top() + 4, badgeSize, badgeSize);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(badge.adjusted(2, 2, -2, -2));
        painter.drawPixmap(
            badge.topLeft(),
            Icons::mark(error ? Icons::Mark::errorCircle : Icons::Mark::warningTriangle,
                        int(badgeSize), painter.device()->devicePixelRatioF()));
    }

    QFont caption = captionFont(font);
    QFontMetricsF metrics(caption);
    QString text = QString::number(number);
    double top = picture.bottom() + spacing;
    double width = metrics.horizontalAdvance(text) + (twoPage ? spacing + 12 : 0);
    double left = rect.center().x() - width / 2;
    painter.setFont(caption);
    painter.setPen(palette.color(highlighted ? QPalette::HighlightedText : QPalette::WindowText));
    painter.drawText(QRectF(left, top, metrics.horizontalAdvance(text) + 1, 14),
                     Qt::AlignLeft | Qt::AlignVCenter, text);
    if (twoPage)
        Icons::themed("view-pages-facing")
            .paint(&painter, twoPageMark(rect, font).toAlignedRect(), Qt::AlignCenter,
                   highlighted ? QIcon::Selected : QIcon::Normal);
    painter.restore();
}

} // namespace plumet
