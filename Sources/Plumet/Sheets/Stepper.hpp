#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

namespace plumet {

// A number moved in steps between two bounds by a "−" and a "+" button (or
// the arrow keys), with a label that tells the value. The value is only ever
// changed by a step the author takes: one that lies outside the bounds (a
// book written elsewhere) is shown and kept as it is, and the first step
// towards the bounds brings it to the nearer one. Nothing is clamped behind
// the author's back.
class Stepper : public QWidget {
    Q_OBJECT

  public:
    // The label's text for a value.
    using Caption = std::function<QString(double)>;

    Stepper(double value, double least, double most, double step, Caption caption, QWidget *parent);

    double value() const { return value_; }
    QLabel *label() const { return label_; }
    QToolButton *downButton() const { return down_; }
    QToolButton *upButton() const { return up_; }

    // Shows a value the book has now, as it is: not a step of the author's,
    // so nothing is announced.
    void setValue(double value);

    // One step down or up; nothing at the bound.
    void stepDown();
    void stepUp();

  signals:
    void valueChanged(double value);

  protected:
    void keyPressEvent(QKeyEvent *event) override;

  private:
    void moveTo(double value);
    void showValue();

    double value_;
    double least_;
    double most_;
    double step_;
    Caption caption_;
    QLabel *label_ = nullptr;
    QToolButton *down_ = nullptr;
    QToolButton *up_ = nullptr;
};

} // namespace plumet
