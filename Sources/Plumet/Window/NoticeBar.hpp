#pragma once

#include "Desktop/PanelLook.hpp"

#include <QFrame>
#include <QString>

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace plumet {

// A strip across a book window, under its toolbar, that tells the author
// something that holds until they act on it: a sign, the message in plain
// words (never markup, selectable to be copied) and the buttons to act, at
// its end. It stands beside the author's work: showing it moves no keyboard
// focus.
class NoticeBar : public QFrame {
    Q_OBJECT

  public:
    NoticeBar(PanelLook::Sign sign, QWidget *parent = nullptr);

    QString message() const;
    void setMessage(const QString &message);
    // A button at the end of the bar, after those added before.
    QPushButton *addButton(const QString &text);

  private:
    QLabel *message_ = nullptr;
    QHBoxLayout *buttons_ = nullptr;
};

} // namespace plumet
