/*
 * Converts between zones held as fractions of the page and rectangles in view points. `place`
 * scales a zone onto the drawn page and `handle` centres a square on one of its corners. `moved`
 * and `resized` divide a pointer translation by the page size before shifting or reshaping the
 * zone.
 */
#include "Window/TextPlaceDrag.hpp"

namespace plumet {

QRectF TextPlaceDrag::place(const NRect &zone, const QRectF &page) {
    // On a page drawn at x 50 and 400 wide, a zone at x 0.1 lands at 50 + 40 = 90.
    return QRectF(page.x() + zone.x * page.width(), page.y() + zone.y * page.height(),
                  zone.w * page.width(), zone.h * page.height());
}

QRectF TextPlaceDrag::handle(const QRectF &place, Corner corner) {
    bool right = corner == Corner::topRight || corner == Corner::bottomRight;
    bool bottom = corner == Corner::bottomLeft || corner == Corner::bottomRight;
    QPointF centre(right ? place.right() : place.left(), bottom ? place.bottom() : place.top());
    // With `handleSize` 12, the square spans 6 points on each side of the corner.
    return QRectF(centre.x() - handleSize / 2, centre.y() - handleSize / 2, handleSize, handleSize);
}

NRect TextPlaceDrag::moved(const NRect &start, QPointF translation, QSizeF page) {
    return {start.x + translation.x() / page.width(), start.y + translation.y() / page.height(),
            start.w, start.h};
}

std::optional<NRect> TextPlaceDrag::resized(const NRect &s, Corner corner, QPointF translation,
                                            QSizeF page) {
    // For example, 40 points across a 400-point page gives dx = 0.1.
    double dx = translation.x() / page.width();
    double dy = translation.y() / page.height();
    NRect zone;
    switch (corner) {
    case Corner::topLeft:
        // The dragged edges follow the pointer while the opposite ones stay put: moving the left
        // edge by dx shrinks the width by dx, so x + w is unchanged.
        zone = {s.x + dx, s.y + dy, s.w - dx, s.h - dy};
        break;
    case Corner::topRight:
        zone = {s.x, s.y + dy, s.w + dx, s.h - dy};
        break;
    case Corner::bottomLeft:
        zone = {s.x + dx, s.y, s.w - dx, s.h + dy};
        break;
    case Corner::bottomRight:
        zone = {s.x, s.y, s.w + dx, s.h + dy};
        break;
    }
    // The test is strict, so a result exactly 0.08 wide is refused. Dragging past the opposite
    // corner gives a negative size, which fails too.
    if (!(zone.w > leastWidth && zone.h > leastHeight))
        return std::nullopt;
    return zone;
}

} // namespace plumet
