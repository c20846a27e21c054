#pragma once

#include <QRect>
#include <QSize>

class QWidget;

// Keeps a book window on its screen: once, when its content is first shown,
// the window gets the content's least size and is moved and shrunk so that
// its frame (the window manager's title bar and borders included) lies
// wholly inside the usable area of its screen (without panels and docks).
// Later moves and resizes by the author are left alone.
namespace plumet::WindowFitter {

// The frame a window with `frame` gets on a screen whose usable area is
// `available` (both in screen coordinates, y downwards): no wider or taller
// than the area, its left edge at or right of the area's and its right edge
// at or left of it, its bottom edge at or above the area's and its top edge
// never above the area's top. A frame that fits is returned unchanged.
QRect fitted(const QRect &frame, const QRect &available);

// Fits the top-level window of `content` as above, on the window's screen
// (else the primary screen; with no screen only the least size is set), and
// gives the content `leastContentSize`.
void fit(QWidget *content, QSize leastContentSize);

// Does `fit` once, as soon as the window's frame is known: on the event
// loop's next turn when the window is already on the screen, else on the
// turn after it first comes onto the screen.
void fitLater(QWidget *content, QSize leastContentSize);

} // namespace plumet::WindowFitter
