#pragma once

#include "Desktop/Icons.hpp"

#include <QWidget>

class QLabel;

namespace plumet {

// A warning inside a sheet: a coloured mark (the orange triangle of a
// caution, the red circle of an error) before a line of plain text.
class MarkedLabel : public QWidget {
    Q_OBJECT

  public:
    MarkedLabel(Icons::Mark mark, const QString &text, QWidget *parent);

    QString text() const;
    void setText(const QString &text);

  private:
    QLabel *mark_ = nullptr;
    QLabel *text_ = nullptr;
};

} // namespace plumet
