#pragma once

#include "Base/Geometry.hpp"

#include <cstddef>
#include <functional>
#include <optional>

namespace plumet {

// A rectangle in fractions of the page's trim size, origin at the page's
// top-left corner, y growing downwards. It holds any numbers; only
// `clamped()` brings it inside the page.
struct NRect {
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;

    double maxX() const { return x + w; }
    double maxY() const { return y + h; }
    double midX() const { return x + w * 0.5; }
    double midY() const { return y + h * 0.5; }

    // Rectangles that only touch along an edge do not intersect.
    bool intersects(const NRect &other) const;
    std::optional<NRect> intersection(const NRect &other) const;

    // Moves every edge inwards by dx, dy (negative values grow it); a width or
    // height that comes out 0 or less becomes 0.
    NRect insetBy(double dx, double dy) const;

    // Fixes the size into [0.02, 1] first, then pushes the rectangle back
    // inside the page without changing its size.
    NRect clamped() const;

    // Every field rounded to thousandths, halves away from zero.
    NRect rounded() const;

    // The rectangle in points on a page of the given size, same orientation.
    Rect cgRect(Size pageSize) const;

    // A rectangle in points (normalised first) as fractions of the page size.
    static NRect from(const Rect &rect, Size pageSize);

    bool operator==(const NRect &) const = default;
};

} // namespace plumet

template <> struct std::hash<plumet::NRect> {
    std::size_t operator()(const plumet::NRect &r) const noexcept;
};
