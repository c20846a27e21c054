#pragma once

#include "Base/PDFRect.hpp"

#include <array>

namespace plumet {

// A page as a viewer shows it: its media box turned clockwise by the page's
// rotation. Shown space is the user space of the turned page (points, y up);
// for an unturned page it is the page's own user space, so nothing moves.
// A turned page's shown box starts at (0, 0).
struct PDFPageView {
    PDFRect box;      // the media box in user space
    int rotation = 0; // clockwise: 0, 90, 180 or 270

    // A /Rotate value as a viewer reads it: a multiple of 90, taken modulo
    // 360; any other value counts as 0.
    static int normalizedRotation(long long degrees) {
        if (degrees % 90 != 0)
            return 0;
        return int(((degrees % 360) + 360) % 360);
    }

    // The map from user space to shown space as PDF writes a matrix
    // (a, b, c, d, e, f): (x, y) goes to (a x + c y + e, b x + d y + f).
    std::array<double, 6> toShown() const {
        switch (rotation) {
        case 90: // the left edge becomes the top, the top edge the right
            return {0, -1, 1, 0, -box.minY, box.maxX};
        case 180:
            return {-1, 0, 0, -1, box.maxX, box.maxY};
        case 270: // the left edge becomes the bottom, the top edge the left
            return {0, 1, -1, 0, box.maxY, -box.minX};
        default:
            return {1, 0, 0, 1, 0, 0};
        }
    }

    // A rectangle of user space as it lies in shown space.
    PDFRect shown(const PDFRect &r) const {
        auto m = toShown();
        double xs[4], ys[4];
        const double px[4] = {r.minX, r.maxX, r.minX, r.maxX};
        const double py[4] = {r.minY, r.minY, r.maxY, r.maxY};
        for (int i = 0; i < 4; ++i) {
            xs[i] = m[0] * px[i] + m[2] * py[i] + m[4];
            ys[i] = m[1] * px[i] + m[3] * py[i] + m[5];
        }
        return {std::min({xs[0], xs[1], xs[2], xs[3]}), std::min({ys[0], ys[1], ys[2], ys[3]}),
                std::max({xs[0], xs[1], xs[2], xs[3]}), std::max({ys[0], ys[1], ys[2], ys[3]})};
    }

    // The media box as shown.
    PDFRect shownBox() const { return shown(box); }
};

} // namespace plumet
