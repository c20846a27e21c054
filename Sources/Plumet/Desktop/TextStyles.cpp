/*
 * Builds the windows' shared text styles from the application's font and palette: a scaled font, a
 * muted text colour, and a label that shows plain text. Each function works only on what it is
 * given or returns, and keeps no state between calls.
 */
#include "Desktop/TextStyles.hpp"

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QWidget>

namespace plumet {

QFont Desktop::scaledFont(double scale, QFont::Weight weight) {
    QFont font = QApplication::font();
    // A font sized in pixels has no positive point size, so its pixel size is scaled instead,
    // rounded half up with at least 1: 13 px at scale 0.8 gives int(10.4 + 0.5) = 10.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * scale);
    else
        font.setPixelSize(std::max(1, int(font.pixelSize() * scale + 0.5)));
    font.setWeight(weight);
    return font;
}

void Desktop::makeSecondary(QWidget *widget) {
    QPalette palette = widget->palette();
    QColor muted = palette.color(QPalette::WindowText);
    // Only the alpha changes, so the muted colour keeps the hue of the theme's text colour.
    muted.setAlphaF(0.62);
    palette.setColor(QPalette::WindowText, muted);
    // Text is muted too, so widgets that draw with the Text role, such as editors, look the same.
    palette.setColor(QPalette::Text, muted);
    widget->setPalette(palette);
}

QLabel *Desktop::plainLabel(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace plumet
