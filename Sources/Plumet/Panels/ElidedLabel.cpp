/*
 * Draws one line of text, cut in the middle to fit the widget's width. setText refreshes the
 * tooltip, size hint and painting only when the text really changes.
 */
#include "Panels/ElidedLabel.hpp"

#include "Desktop/QtText.hpp"

#include <QPainter>

namespace plumet {

ElidedLabel::ElidedLabel(QWidget *parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ElidedLabel::setText(const QString &text) {
    if (text == text_)
        return;
    text_ = text;
    setToolTip(Desktop::plainToolTip(text));
    updateGeometry();
    update();
}

QSize ElidedLabel::sizeHint() const {
    QFontMetrics metrics = fontMetrics();
    return {metrics.horizontalAdvance(text_), metrics.height()};
}

// A zero minimum width lets the layout shrink the label below its text, which paintEvent then
// elides.
QSize ElidedLabel::minimumSizeHint() const { return {0, fontMetrics().height()}; }

void ElidedLabel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    QString shown = fontMetrics().elidedText(text_, Qt::ElideMiddle, width());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

} // namespace plumet
