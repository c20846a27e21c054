#include "Window/WindowFitter.hpp"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace plumet {

QRect WindowFitter::fitted(const QRect &frame, const QRect &available) {
    int width = std::min(frame.width(), available.width());
    int height = std::min(frame.height(), available.height());
    // Across: the left edge pulled right onto the area, then the right edge
    // pulled left onto it.
    int left = std::min(std::max(frame.left(), available.left()),
                        available.left() + available.width() - width);
    // Down: the bottom edge, where it was, pulled up onto the area; then the
    // top edge pulled down onto it, so a title bar is never out of reach.
    int bottom = frame.top() + frame.height();
    bottom =
        std::max(std::min(bottom, available.top() + available.height()), available.top() + height);
    return QRect(left, bottom - height, width, height);
}

void WindowFitter::fit(QWidget *content, QSize leastContentSize) {
    if (!content)
        return;
    content->setMinimumSize(leastContentSize);
    QWidget *window = content->window();
    QScreen *screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = window->frameGeometry();
    QRect target = fitted(frame, screen->availableGeometry());
    if (target == frame)
        return;
    // The frame's decorations stay as they are around the new client area.
    QRect client = window->geometry();
    QMargins decorations(client.left() - frame.left(), client.top() - frame.top(),
                         frame.right() - client.right(), frame.bottom() - client.bottom());
    window->setGeometry(target.marginsRemoved(decorations));
    window->repaint();
}

static void fitNextTurn(QWidget *content, QSize leastContentSize) {
    QPointer<QWidget> guard(content);
    QTimer::singleShot(0, content,
                       [guard, leastContentSize] { WindowFitter::fit(guard, leastContentSize); });
}

namespace {

// Fits a window on the turn after its first exposure. A window manager
// frames a window before it lets it onto the screen (it maps the window
// itself, once its title bar and borders are around it), so from the first
// exposure on the frame is known; without a window manager there is no
// frame, and the window is exposed as soon as it is mapped. Fitted any
// earlier, only the bare window would fit, and the title bar put on it
// afterwards would stick out of the screen.
class FirstExposure : public QObject {
  public:
    FirstExposure(QWidget *content, QSize leastContentSize)
        : QObject(content), content_(content), leastContentSize_(leastContentSize) {}

    bool eventFilter(QObject *watched, QEvent *event) override {
        auto *window = qobject_cast<QWindow *>(watched);
        if (event->type() != QEvent::Expose || !window || !window->isExposed())
            return false;
        window->removeEventFilter(this);
        fitNextTurn(content_, leastContentSize_);
        deleteLater();
        return false;
    }

  private:
    QWidget *content_;
    QSize leastContentSize_;
};

} // namespace

void WindowFitter::fitLater(QWidget *content, QSize leastContentSize) {
    QWindow *window = content->window()->windowHandle();
    if (!window || window->isExposed()) {
        fitNextTurn(content, leastContentSize);
        return;
    }
    window->installEventFilter(new FirstExposure(content, leastContentSize));
}

} // namespace plumet
