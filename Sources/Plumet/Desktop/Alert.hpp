#pragma once

#include <QDialog>
#include <QPointer>
#include <QRect>
#include <QString>

#include <optional>

class QLabel;
class QPushButton;
class QScreen;
class QTextEdit;

namespace plumet {

// The application's alert: a warning sign, a headline (none when empty),
// the message and one button "OK". Its texts are plain, never markup.
//
// It is sized to its message before it is shown, and again whenever the
// message changes, and it stands over what it belongs to: centred on its
// window, or on the sheet open over that window, or centred on the screen
// once that is gone or no longer shown. It is never larger than the screen's
// available room: a long message wraps, inside a long word where it must,
// and scrolls.
class Alert : public QDialog {
    Q_OBJECT

  public:
    Alert(const QString &title, const QString &headline, const QString &message,
          QWidget *parent = nullptr);

    QString headline() const;
    QString message() const;
    void setMessage(const QString &message);

    // What the alert stands over: the parent's window unless set. When it
    // goes, the alert stands over the parent's window again, then over the
    // screen.
    void setOver(QWidget *over);

    QPushButton *okButton() const { return ok_; }
    QTextEdit *messageView() const { return message_; }

    // The frame of an alert whose frame has `size`: centred over `over`
    // (none: over `available`), no larger than `available` and moved inside
    // it.
    static QRect placement(QSize size, const std::optional<QRect> &over, const QRect &available);

    // Room left around the alert for the frame a window manager draws, whose
    // size is known only once the alert is on the screen.
    static constexpr QSize frameAllowance{16, 48};

  protected:
    void showEvent(QShowEvent *event) override;

  private:
    // What the alert stands over now, if anything is shown there.
    QWidget *shownOwner() const;
    QScreen *screenToUse() const;
    void showMessage(const QString &message);
    void fit();
    void place();

    QPointer<QWidget> over_;
    QLabel *headline_ = nullptr;
    QTextEdit *message_ = nullptr;
    QPushButton *ok_ = nullptr;
};

} // namespace plumet
