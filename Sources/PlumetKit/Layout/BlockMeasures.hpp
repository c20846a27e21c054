#pragma once

#include "Analysis/ColorMath.hpp"
#include "Base/Geometry.hpp"
#include "Layout/BlockLayout.hpp"
#include "Layout/LaidLine.hpp"
#include "Layout/LineFlow.hpp"

#include <vector>

namespace plumet {

struct PageRaster;

// The measures every way of setting a block shares: how tall and how wide the
// set text is, and how well it reads on what lies behind it.
namespace BlockMeasures {

// From the first line's top (baseline − ascent) to the last line's bottom
// (baseline + descent); 0 without lines.
double textHeight(const std::vector<LaidLine> &lines);

// The union of the lines' bounds, or the zero rectangle without lines.
Rect boundsOrZero(const std::vector<LaidLine> &lines);

// User-perceived characters of the longest line's text; 0 without lines.
int longestLineChars(const std::vector<LaidLine> &lines);

// The text colour of a flow as the colour arithmetic sees it.
RGBColor textColor(const LineFlow::Params &p);

// Contrast and roughness behind the text: against the bubble's colour when
// there is one (nothing rough lies behind it), else the worst over every
// line's rectangle of the raster.
void finish(BlockLayout &layout, const PageRaster &raster, const LineFlow::Params &p);

} // namespace BlockMeasures
} // namespace plumet
