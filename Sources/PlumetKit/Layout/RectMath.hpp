#pragma once

#include "Base/Geometry.hpp"

#include <optional>

namespace plumet {

// Rectangle arithmetic in page space for the layout engine. Rectangles here
// have non-negative sizes; an empty result is an absent rectangle, never a
// rectangle with a negative size.
namespace RectMath {

inline double maxX(const Rect &r) { return r.x + r.width; }
inline double maxY(const Rect &r) { return r.y + r.height; }
inline double midX(const Rect &r) { return r.x + r.width / 2; }
inline double midY(const Rect &r) { return r.y + r.height / 2; }

// True when the two share an area: rectangles that only touch along an edge
// do not intersect.
bool intersects(const Rect &a, const Rect &b);

// The common part, absent when the two do not intersect.
std::optional<Rect> intersection(const Rect &a, const Rect &b);

// The smallest rectangle holding both.
Rect unite(const Rect &a, const Rect &b);

// Every edge moved inwards by dx and dy (negative values grow the rectangle).
// The size may come out negative; callers that measure it compare it.
Rect insetBy(const Rect &r, double dx, double dy);

// Each side moved outwards by its own amount.
Rect grownBy(const Rect &r, double left, double top, double right, double bottom);

} // namespace RectMath
} // namespace plumet
