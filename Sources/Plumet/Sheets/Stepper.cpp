/*
 * Keeps a double between two bounds that only stepDown and stepUp change; they clamp the value,
 * round it to millionths and emit valueChanged. setValue shows a value without doing any of that.
 * showValue refreshes the label and enables each button only while a step in its direction can
 * still move the value.
 */
#include "Sheets/Stepper.hpp"

#include "Sheets/SheetText.hpp"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace plumet {

Stepper::Stepper(double value, double least, double most, double step, Caption caption,
                 QWidget *parent)
    : QWidget(parent), value_(value), least_(least), most_(most), step_(step),
      caption_(std::move(caption)) {
    // Strong focus lets the widget take the arrow and plus/minus keys itself, while its buttons
    // never take focus.
    setFocusPolicy(Qt::StrongFocus);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    label_ = SheetText::label(QString(), SheetText::Style::body, this);
    row->addWidget(label_, 1);
    down_ = new QToolButton(this);
    down_->setText(QStringLiteral("\u2212"));
    down_->setAccessibleName(QString("Decrement"));
    up_ = new QToolButton(this);
    up_->setText(QStringLiteral("+"));
    up_->setAccessibleName(QString("Increment"));
    for (QToolButton *button : {down_, up_}) {
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
        row->addWidget(button);
    }
    row->setSpacing(2);
    connect(down_, &QToolButton::clicked, this, &Stepper::stepDown);
    connect(up_, &QToolButton::clicked, this, &Stepper::stepUp);
    showValue();
}

void Stepper::setValue(double value) {
    value_ = value;
    showValue();
}

void Stepper::stepDown() {
    // A value already at or below least does nothing here. For example, with least 0.5 and step
    // 0.1, a value of 0.3 stays 0.3 on stepDown, while stepUp clamps 0.4 up to 0.5.
    if (value_ > least_)
        moveTo(std::clamp(value_ - step_, least_, most_));
}

void Stepper::stepUp() {
    if (value_ < most_)
        moveTo(std::clamp(value_ + step_, least_, most_));
}

void Stepper::moveTo(double value) {
    // Steps of a tenth or a twentieth add up to binary noise (1.4500000000000002);
    // the value is kept to the millionth a book stores.
    value_ = std::round(value * 1e6) / 1e6;
    showValue();
    emit valueChanged(value_);
}

void Stepper::showValue() {
    label_->setText(caption_(value_));
    down_->setEnabled(value_ > least_);
    up_->setEnabled(value_ < most_);
}

void Stepper::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Plus:
        stepUp();
        return;
    case Qt::Key_Down:
    case Qt::Key_Minus:
        stepDown();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

} // namespace plumet
