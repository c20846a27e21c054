#pragma once

#include <QDialog>
#include <QElapsedTimer>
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

    // Opens the alert beside the author's work rather than in its way: not
    // modal, and without taking the keyboard from where the author is (a
    // text being typed, a list), so that no key typed for something else
    // answers it or is lost; the author answers it deliberately, with a
    // click. Should the window system give it the keyboard all the same as
    // it opens, the keyboard goes back at once, with the keys it took
    // meanwhile; once the author has clicked it, or come to it later, it
    // takes keys as any window does.
    void openBeside();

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
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    // What the alert stands over now, if anything is shown there.
    QWidget *shownOwner() const;
    QScreen *screenToUse() const;
    void showMessage(const QString &message);
    void fit();
    void place();

    // Whether a key or an activation now comes from the author meaning the
    // alert: not while it opens beside the author's work, until clicked.
    bool heedsKeys() const;

    QPointer<QWidget> over_;
    // Opened beside: where the author was, and when it opened.
    bool beside_ = false;
    bool answering_ = false; // the author came to it
    QPointer<QWidget> workWindow_;
    QPointer<QWidget> workFocus_;
    QElapsedTimer opened_;
    QLabel *headline_ = nullptr;
    QTextEdit *message_ = nullptr;
    QPushButton *ok_ = nullptr;
};

} // namespace plumet
