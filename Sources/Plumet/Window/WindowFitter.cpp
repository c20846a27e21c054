#include "Window/WindowFitter.hpp"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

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

void WindowFitter::fitLater(QWidget *content, QSize leastContentSize) {
    QPointer<QWidget> guard(content);
    QTimer::singleShot(0, content, [guard, leastContentSize] { fit(guard, leastContentSize); });
}

} // namespace plumet
