/*
 * Paints soft clouds and plates. drawBubble takes the outline from bubblePath and boxes it,
 * control points included. It widens the box by three blur deviations on each side, fills the
 * outline into a mask of that box at the clamped device scale, blurs the mask and paints the
 * colour through it.
 */
#include "Render/PageRenderer.hpp"

#include "Platform/Graphics/Canvas.hpp"
#include "Platform/Graphics/SoftMask.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace plumet::PageRenderer {

// The box of every point of the path, control points included.
static Rect bounds(const Path &path) {
    double minX = std::numeric_limits<double>::infinity(), minY = minX;
    double maxX = -minX, maxY = -minX;
    for (const Path::Element &e : path.elements) {
        // A curveTo element holds two control points and its end point, close holds none, and a
        // move or line holds one.
        int used = e.verb == Path::Verb::curveTo ? 3 : e.verb == Path::Verb::close ? 0 : 1;
        for (int i = 0; i < used; ++i) {
            minX = std::min(minX, e.points[i].x);
            maxX = std::max(maxX, e.points[i].x);
            minY = std::min(minY, e.points[i].y);
            maxY = std::max(maxY, e.points[i].y);
        }
    }
    // A path with no points leaves the minima at infinity, above the maxima, and gives an empty
    // box.
    if (minX > maxX || minY > maxY)
        return {};
    return {minX, minY, maxX - minX, maxY - minY};
}

void drawBubble(const BubbleShape &shape, Canvas &canvas, double pointsToPixels) {
    bool isCloud = shape.style == BubbleShape::Style::cloud;
    Path path = bubblePath(shape);
    // For a cloud with feather 10, sigma is 4.5 and the box grows by 13.5 points on each side.
    double sigma = shape.feather * (isCloud ? 0.45 : 0.25);
    Rect pathBox = bounds(path);
    Rect box{pathBox.x - 3 * sigma, pathBox.y - 3 * sigma, pathBox.width + 6 * sigma,
             pathBox.height + 6 * sigma};

    // std::clamp would pass not-a-number straight through, so it becomes the smallest scale.
    double m = std::isnan(pointsToPixels) ? 0.5 : std::clamp(pointsToPixels, 0.5, 4.0);
    double widthPixels = std::ceil(m * box.width);
    double heightPixels = std::ceil(m * box.height);
    // Written to refuse not-a-number sizes too.
    if (!(widthPixels >= 1 && heightPixels >= 1 && widthPixels < 20000 && heightPixels < 20000))
        return;

    // The mask is in device pixels, so the blur works at sigma times m: at m 2, a sigma of 4.5
    // becomes 9 pixels.
    auto mask = SoftMask::fill(path, box, m, int(widthPixels), int(heightPixels));
    if (!mask)
        return;
    // A failed blur leaves the hard-edged mask, which is still the shape.
    if (m * sigma >= 0.5)
        SoftMask::blurInLinearLight(*mask, m * sigma);

    TextColor color{shape.color.r, shape.color.g, shape.color.b, isCloud ? 0.97 : 0.93};
    canvas.fillThroughMask(*mask, box, color);
}

void drawImage(std::shared_ptr<const RGBAImage> image, Rect rect, Canvas &canvas) {
    canvas.drawImage(std::move(image), rect);
}

} // namespace plumet::PageRenderer
