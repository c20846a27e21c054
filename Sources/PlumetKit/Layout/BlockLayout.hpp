#pragma once

#include "Base/Geometry.hpp"
#include "Layout/BubbleShape.hpp"
#include "Layout/LaidLine.hpp"
#include "Model/Fit.hpp"

#include <optional>
#include <string>
#include <vector>

namespace plumet {

// One laid-out text block: its typeset lines, the shape behind them, the text
// that did not fit and the readability measures the checks and the fitter
// judge. Positions are in page space (points, origin top-left, y down).
struct BlockLayout {
    // The light span of one raster row of the picture's own light area.
    struct ShapeRow {
        double y = 0;  // top of the row
        double x0 = 0; // left end of the span
        double x1 = 0; // right end of the span

        bool operator==(const ShapeRow &) const = default;
    };

    std::string blockID;
    Fit fit = Fit::automatic;      // as written in the book, not how `auto` was resolved
    bool usesPictureShape = false; // set onto the picture's own light area
    std::vector<LaidLine> lines;   // in reading order
    std::optional<BubbleShape> bubble;
    Rect region;                     // the area granted to the text
    std::vector<ShapeRow> shapeRows; // for text on the picture's light area; empty otherwise
    Rect textBounds;                 // union of the lines' bounds; zero without lines
    bool overflow = false;
    std::string fittedText;    // the placed part, as block text
    std::string overflowText;  // the part that did not fit, as block text
    double fill = 0;           // share of the available height the text or its cloud takes
    double subjectOverlap = 0; // mean subject weight under a cloud, 0 … 1
    int maxLineChars = 0;      // characters in the longest line
    float worstContrast = 21;  // lowest contrast between the text and what lies behind it
    float busyBehind = 0;      // highest roughness of the picture behind any line

    bool operator==(const BlockLayout &) const = default;
};

} // namespace plumet
