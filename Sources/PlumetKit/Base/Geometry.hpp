#pragma once

namespace plumet {

// A size in points (1/72 inch).
struct Size {
    double width = 0;
    double height = 0;

    bool operator==(const Size &) const = default;
};

// A rectangle in points, origin at the top-left corner, y growing downwards.
// The width and height may be negative; `NRect::from` normalises them.
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double minX() const { return width < 0 ? x + width : x; }
    double minY() const { return height < 0 ? y + height : y; }
    bool operator==(const Rect &) const = default;
};

} // namespace plumet
