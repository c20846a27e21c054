/*
 * Geometry on rectangles measured in page fractions: overlap tests, insetting, clamping into the
 * page, rounding, and conversion to and from point rectangles for a given page size. It also
 * hashes all four fields, so an NRect can key unordered containers alongside its field-by-field
 * equality.
 */
#include "Model/NRect.hpp"

#include <algorithm>
#include <cmath>

namespace plumet {

bool NRect::intersects(const NRect &other) const {
    // Strict comparisons, so rectangles that share an edge do not count as overlapping.
    return other.x < maxX() && x < other.maxX() && other.y < maxY() && y < other.maxY();
}

std::optional<NRect> NRect::intersection(const NRect &other) const {
    double left = std::max(x, other.x);
    double top = std::max(y, other.y);
    double right = std::min(maxX(), other.maxX());
    double bottom = std::min(maxY(), other.maxY());
    // Written as a negated test, so an empty overlap gives nullopt, just as `intersects` gives
    // false. This covers touching edges, where left == right.
    if (!(left < right && top < bottom))
        return std::nullopt;
    return NRect{left, top, right - left, bottom - top};
}

NRect NRect::insetBy(double dx, double dy) const {
    // Example: insetBy(0.1, 0.1) on w = 0.15 gives -0.05, which becomes 0. The origin still moves
    // by dx.
    double width = w - 2 * dx;
    double height = h - 2 * dy;
    return NRect{x + dx, y + dy, width > 0 ? width : 0, height > 0 ? height : 0};
}

static double clampedLength(double length) {
    if (length <= 0.02)
        length = 0.02;
    if (length > 1)
        length = 1;
    return length;
}

static double clampedOrigin(double origin, double length) {
    if (origin <= 0)
        origin = 0;
    // Example with length 0.3: x = 0.9 is pulled back to 0.7 so that maxX is 1, and x = -0.1
    // becomes 0.
    if (1 - length < origin)
        origin = 1 - length;
    return origin;
}

NRect NRect::clamped() const {
    double width = clampedLength(w);
    double height = clampedLength(h);
    // The size is clamped before the origins, because each origin's upper bound, 1 - length,
    // depends on the clamped size.
    return NRect{clampedOrigin(x, width), clampedOrigin(y, height), width, height};
}

// Example: 0.12345 becomes 123.45, rounds to 123, and gives 0.123.
static double roundedToThousandths(double value) { return std::round(value * 1000) / 1000; }

NRect NRect::rounded() const {
    return NRect{roundedToThousandths(x), roundedToThousandths(y), roundedToThousandths(w),
                 roundedToThousandths(h)};
}

Rect NRect::cgRect(Size pageSize) const {
    return Rect{x * pageSize.width, y * pageSize.height, w * pageSize.width, h * pageSize.height};
}

// Uses minX and the absolute width and height, so a point rectangle with a negative size still
// yields an origin at its top-left and a positive size.
NRect NRect::from(const Rect &rect, Size pageSize) {
    return NRect{rect.minX() / pageSize.width, rect.minY() / pageSize.height,
                 std::abs(rect.width) / pageSize.width, std::abs(rect.height) / pageSize.height};
}

} // namespace plumet

std::size_t std::hash<plumet::NRect>::operator()(const plumet::NRect &r) const noexcept {
    std::size_t seed = 0;
    for (double value : {r.x, r.y, r.w, r.h}) {
        std::size_t h = std::hash<double>{}(value);
        // Mixes each field's hash into the seed in turn, so swapping two fields' values generally
        // changes the result.
        seed ^= h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    }
    return seed;
}
