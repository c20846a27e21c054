#include "Render/PageRenderer.hpp"

#include "Layout/RectMath.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace plumet::PageRenderer {

// SplitMix64: a tiny generator whose output depends on nothing but the
// seed, in every process and on every machine.
static std::uint64_t splitMix64(std::uint64_t &state) {
    state += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = state;
    z ^= z >> 30;
    z *= 0xBF58476D1CE4E5B9ull;
    z ^= z >> 27;
    z *= 0x94D049BB133111EBull;
    z ^= z >> 31;
    return z;
}

CloudPhases cloudPhases(std::uint64_t seed) {
    std::uint64_t state = seed;
    auto phase = [&state] {
        return double(splitMix64(state) % 1000) / 1000.0 * 2 * std::numbers::pi;
    };
    CloudPhases phases;
    phases.p3 = phase();
    phases.p5 = phase();
    phases.p7 = phase();
    return phases;
}

// A rounded rectangle with quarter-ellipse corners of radius r, as cubic arcs.
static Path roundedRect(Rect rect, double r) {
    constexpr double k = 0.5522847498307936; // 4/3 (√2 − 1): a quarter circle as one cubic
    double x0 = rect.x, y0 = rect.y;
    double x1 = rect.x + rect.width, y1 = rect.y + rect.height;
    r = std::clamp(r, 0.0, std::min(rect.width, rect.height) / 2);
    double c = r * k;
    Path path;
    path.moveTo({x0 + r, y0});
    path.lineTo({x1 - r, y0});
    path.curveTo({x1 - r + c, y0}, {x1, y0 + r - c}, {x1, y0 + r});
    path.lineTo({x1, y1 - r});
    path.curveTo({x1, y1 - r + c}, {x1 - r + c, y1}, {x1 - r, y1});
    path.lineTo({x0 + r, y1});
    path.curveTo({x0 + r - c, y1}, {x0, y1 - r + c}, {x0, y1 - r});
    path.lineTo({x0, y0 + r});
    path.curveTo({x0, y0 + r - c}, {x0 + r - c, y0}, {x0 + r, y0});
    path.close();
    return path;
}

static double signedRoot(double v) { return std::copysign(std::sqrt(std::abs(v)), v); }

// 48 points on a superellipse of exponent 4 around the rectangle's centre,
// pushed out by up to 6 % by three sine waves, joined by a closed uniform
// Catmull-Rom curve.
static Path cloud(Rect rect, std::uint64_t seed) {
    constexpr int count = 48;
    CloudPhases phases = cloudPhases(seed);
    double cx = RectMath::midX(rect), cy = RectMath::midY(rect);
    double a = rect.width * 0.5, b = rect.height * 0.5;
    std::array<Path::Point, count> points;
    for (int i = 0; i < count; ++i) {
        double t = double(i) / count * 2 * std::numbers::pi;
        double s = 0.5 * std::sin(3 * t + phases.p3) + std::sin(5 * t + phases.p5) / 3 +
                   0.25 * std::sin(7 * t + phases.p7);
        double k = 1 + (s + 1) * 0.5 * 0.06;
        points[std::size_t(i)] = {cx + a * signedRoot(std::cos(t)) * k,
                                  cy + b * signedRoot(std::sin(t)) * k};
    }
    auto at = [&points](int i) { return points[std::size_t((i % count + count) % count)]; };
    Path path;
    path.moveTo(points[0]);
    for (int i = 0; i < count; ++i) {
        Path::Point p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
        path.curveTo({p1.x + (p2.x - p0.x) / 6, p1.y + (p2.y - p0.y) / 6},
                     {p2.x - (p3.x - p1.x) / 6, p2.y - (p3.y - p1.y) / 6}, p2);
    }
    path.close();
    return path;
}

Path bubblePath(const BubbleShape &shape) {
    bool isCloud = shape.style == BubbleShape::Style::cloud;
    double grow = shape.feather * (isCloud ? 0.9 : 0.4);
    Rect r = RectMath::insetBy(shape.core, -grow, -grow);
    if (!isCloud)
        return roundedRect(r, std::min(r.width, r.height) * 0.22);
    return cloud(r, shape.seed);
}

} // namespace plumet::PageRenderer
