#pragma once

#include <QWidget>

namespace plumet {

// One line of plain text that never widens its column: when it is longer
// than the room it has, its middle gives way to "…" and the whole text is
// its tooltip. For paths.
class ElidedLabel : public QWidget {
    Q_OBJECT

  public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    const QString &text() const { return text_; }
    void setText(const QString &text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    QString text_;
};

} // namespace plumet
