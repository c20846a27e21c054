/*
 * Lays out a mark picture and a body-style label in one row, with the mark pinned to the top;
 * text() and setText() touch only the label, so the mark stays as it was built.
 */
#include "Sheets/MarkedLabel.hpp"

#include "Sheets/SheetText.hpp"

#include <QHBoxLayout>
#include <QLabel>

namespace plumet {

MarkedLabel::MarkedLabel(Icons::Mark mark, const QString &text, QWidget *parent) : QWidget(parent) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    mark_ = new QLabel(this);
    // The mark is a square one body line high, so it lines up with the first line when the text
    // wraps.
    int side = QFontMetrics(SheetText::font(SheetText::Style::body)).height();
    mark_->setPixmap(Icons::mark(mark, side, devicePixelRatioF()));
    mark_->setAlignment(Qt::AlignTop);
    row->addWidget(mark_, 0, Qt::AlignTop);
    text_ = SheetText::label(text, SheetText::Style::body, this);
    row->addWidget(text_, 1);
}

QString MarkedLabel::text() const { return text_->text(); }

void MarkedLabel::setText(const QString &text) { text_->setText(text); }

} // namespace plumet
