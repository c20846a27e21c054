#pragma once

#include "Base/Geometry.hpp"
#include <memory>

#include <string>

namespace plumet {

struct ShapedLine;

// One typeset line in page space. The cloud search moves lines after the
// flow, so `x` and `baseline` may change; the rest is fixed.
struct LaidLine {
    // Drawn with its origin at (x, baseline); shared, never changed.
    std::shared_ptr<const ShapedLine> ctLine;
    std::string text; // the characters of the line, spaces at its end included
    double x = 0;     // left end of the line's origin
    double baseline = 0;
    double width = 0; // typographic width without the trailing spaces
    double ascent = 0;
    double descent = 0; // positive, below the baseline
    bool heading = false;

    Rect bounds() const { return {x, baseline - ascent, width, ascent + descent}; }

    // Two lines are equal when they say the same, wherever their shaped lines live.
    bool operator==(const LaidLine &other) const;
};

} // namespace plumet
