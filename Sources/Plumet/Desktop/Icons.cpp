/*
 * Sets up the Breeze icon theme once, and paints the application's coloured marks into pixmaps.
 * useBreeze does its setup inside a static initialiser, so the search paths and theme name are set
 * on the first call only; themed calls it before every lookup. mark paints on a transparent pixmap
 * of the requested size scaled by the device pixel ratio. The triangle and exclamation helpers are
 * shared between the two triangle marks and the error disc.
 */
#include "Desktop/Icons.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStandardPaths>

namespace plumet {

void Icons::useBreeze() {
    static const bool chosen = [] {
        // Some platforms (the offscreen one among them) look for themes in
        // Qt's resources alone: the system's icon folders are added here.
        QStringList paths = QIcon::themeSearchPaths();
        // Each generic data folder contributes its "icons" subfolder, skipped when it is already
        // listed, so no path appears twice.
        for (const QString &data :
             QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
            QString icons = data + "/icons";
            if (!paths.contains(icons))
                paths << icons;
        }
        QIcon::setThemeSearchPaths(paths);
        QIcon::setThemeName("breeze");
        return true;
    }();
    (void)chosen;
}

QIcon Icons::themed(const char *name) {
    useBreeze();
    return QIcon::fromTheme(QString::fromLatin1(name));
}

// The "!" of a warning sign in white, centred on `centre`, `height` tall.
static void exclamation(QPainter &painter, QPointF centre, qreal height) {
    // Stroke and dot scale with the height: at height 10 the bar is 2 wide and runs from 5 above
    // the centre to 1.5 below it, and the dot of radius 1.2 sits at 5 below.
    qreal stroke = height * 0.2;
    QPen pen(Qt::white, stroke, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    painter.drawLine(QPointF(centre.x(), centre.y() - height / 2),
                     QPointF(centre.x(), centre.y() + height * 0.15));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(centre.x(), centre.y() + height / 2), stroke * 0.6, stroke * 0.6);
}

static QPainterPath triangle(qreal side) {
    QPainterPath path;
    // The inset keeps the apex and corners inside the pixmap once the round pen of width 0.08 ×
    // side is stroked over them; at side 32 the apex is at (16, 1.92) and the base at y 29.12.
    qreal inset = side * 0.06;
    path.moveTo(side / 2, inset);
    path.lineTo(side - inset, side - inset * 1.5);
    path.lineTo(inset, side - inset * 1.5);
    path.closeSubpath();
    return path;
}

QPixmap Icons::mark(Mark mark, int size, qreal ratio) {
    // The backing store holds size × ratio device pixels (16 at ratio 2 gives 32 × 32), while the
    // painter works in device-independent coordinates from 0 to size.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    qreal s = size;
    switch (mark) {
    case Mark::errorTriangle:
    case Mark::warningTriangle: {
        QPainterPath path = triangle(s);
        painter.setPen(QPen(mark == Mark::errorTriangle ? red : orange, s * 0.08, Qt::SolidLine,
                            Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(mark == Mark::errorTriangle ? red : orange);
        painter.drawPath(path);
        exclamation(painter, QPointF(s / 2, s * 0.58), s * 0.42);
        break;
    }
    case Mark::errorCircle:
        painter.setPen(Qt::NoPen);
        painter.setBrush(red);
        // Inset by half a pixel, so that the antialiased edge stays inside the pixmap.
        painter.drawEllipse(QRectF(0, 0, s, s).adjusted(0.5, 0.5, -0.5, -0.5));
        exclamation(painter, QPointF(s / 2, s * 0.5), s * 0.5);
        break;
    case Mark::successCheck: {
        painter.setPen(Qt::NoPen);
        painter.setBrush(green);
        painter.drawEllipse(QRectF(0, 0, s, s).adjusted(0.5, 0.5, -0.5, -0.5));
        QPainterPath tick;
        tick.moveTo(s * 0.27, s * 0.52);
        tick.lineTo(s * 0.44, s * 0.69);
        tick.lineTo(s * 0.74, s * 0.34);
        painter.setPen(QPen(Qt::white, s * 0.12, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(tick);
        break;
    }
    }
    return pixmap;
}

} // namespace plumet
