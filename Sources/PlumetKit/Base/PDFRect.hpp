#pragma once

#include <algorithm>

namespace plumet {

// A rectangle in a PDF page's user space: points, origin at the lower left,
// y upwards. The top of a rectangle is its largest y.
struct PDFRect {
    double minX = 0;
    double minY = 0;
    double maxX = 0;
    double maxY = 0;

    double width() const { return maxX - minX; }
    double height() const { return maxY - minY; }
    double midY() const { return (minY + maxY) / 2; }

    PDFRect united(const PDFRect &other) const {
        return {std::min(minX, other.minX), std::min(minY, other.minY), std::max(maxX, other.maxX),
                std::max(maxY, other.maxY)};
    }

    bool operator==(const PDFRect &) const = default;
};

} // namespace plumet
