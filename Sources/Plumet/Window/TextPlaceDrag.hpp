#pragma once

#include "Model/NRect.hpp"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

// The arithmetic of the text places on the canvas: where a zone lies on the
// page's rectangle, its corner handles, and the zone a drag proposes. The
// store clamps what it is given into the page.
namespace plumet::TextPlaceDrag {

// A drag moves the place once the pointer has gone this far (points); a
// drag on a handle resizes it after less. Anything shorter is a click.
inline constexpr double moveThreshold = 2;
inline constexpr double resizeThreshold = 1;
// A resize that leaves the place this narrow or low (fractions of the
// page) or less is not applied.
inline constexpr double leastWidth = 0.08;
inline constexpr double leastHeight = 0.05;
// The handles' diameter, points.
inline constexpr double handleSize = 12;

// Corners: 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right.
enum class Corner { topLeft = 0, topRight = 1, bottomLeft = 2, bottomRight = 3 };

// The place of a zone on a page drawn at `page` (view coordinates).
QRectF place(const NRect &zone, const QRectF &page);

// The handle of a corner of a place.
QRectF handle(const QRectF &place, Corner corner);

// The zone after moving by `translation` points from `start`, on a page of
// `page` points.
NRect moved(const NRect &start, QPointF translation, QSizeF page);

// The zone after dragging a corner by `translation`, the opposite corner
// staying put; none when it would be too narrow or low.
std::optional<NRect> resized(const NRect &start, Corner corner, QPointF translation, QSizeF page);

} // namespace plumet::TextPlaceDrag
