/*
 * Rectangle intersection, union, inset and growth, each found from the four edges with min and max
 * and then turned back into origin and size.
 */
#include "Layout/RectMath.hpp"

#include <algorithm>

namespace plumet::RectMath {

bool intersects(const Rect &a, const Rect &b) { return intersection(a, b).has_value(); }

// Example: {0,0,10,10} and {5,5,10,10} give edges 5, 5, 10, 10, so {5,5,5,5}; with b moved to x 10
// it only touches a, right equals left, and no rectangle comes back.
std::optional<Rect> intersection(const Rect &a, const Rect &b) {
    double left = std::max(a.x, b.x);
    double top = std::max(a.y, b.y);
    double right = std::min(maxX(a), maxX(b));
    double bottom = std::min(maxY(a), maxY(b));
    // Written so that a not-a-number edge gives no intersection.
    if (!(right > left && bottom > top))
        return std::nullopt;
    return Rect{left, top, right - left, bottom - top};
}

Rect unite(const Rect &a, const Rect &b) {
    double left = std::min(a.x, b.x);
    double top = std::min(a.y, b.y);
    double right = std::max(maxX(a), maxX(b));
    double bottom = std::max(maxY(a), maxY(b));
    return {left, top, right - left, bottom - top};
}

Rect insetBy(const Rect &r, double dx, double dy) {
    return {r.x + dx, r.y + dy, r.width - 2 * dx, r.height - 2 * dy};
}

Rect grownBy(const Rect &r, double left, double top, double right, double bottom) {
    return {r.x - left, r.y - top, r.width + left + right, r.height + top + bottom};
}

} // namespace plumet::RectMath
