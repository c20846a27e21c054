#pragma once

#include "Base/Geometry.hpp"
#include "Layout/BlockLayout.hpp"
#include "Layout/LineFlow.hpp"
#include "Layout/TextUnits.hpp"

#include <optional>
#include <vector>

namespace plumet {

struct PageRaster;

// Text set straight onto the picture's own light area: the largest connected
// patch of light raster cells without subject inside a block's region, each
// line as wide as the area allows at its height, centred on the area's widest
// part, the whole text moved to the area's visual middle.
namespace LightArea {

// A run of raster columns lo ..< hi.
struct Run {
    int lo = 0;
    int hi = 0;

    int width() const { return hi - lo; }
    bool operator==(const Run &) const = default;
};

// A light area found on a raster.
struct Shape {
    // One entry per raster row: the area's widest run in that row, or nothing.
    std::vector<std::optional<Run>> rows;
    double top = 0;    // top of the vertical range for text: the first row's top + pad
    double bottom = 0; // the last row's bottom − pad
    double cellW = 0;
    double cellH = 0;

    bool operator==(const Shape &) const = default;
};

// The largest 4-connected patch of free cells (light, subject below 0.5) of
// the cells covering `region`; absent when the region covers fewer than 5 × 3
// cells, when the patch holds fewer than `minShare` of those cells, or when
// it leaves no more than 0.2 × `minWidth` of height for text.
std::optional<Shape> pictureShape(const Rect &region, const PageRaster &raster, double pad,
                                  double minWidth, double minShare);

// The room for a line in the area: the run common to every row the line
// touches (widened by pad), symmetric about the area's centre line where it
// can be, at most `maxWidth` wide.
LineFlow::BandFunction shapeBand(const Shape &shape, double pad, double maxWidth);

// Sets the text into the area and fills in the lines, region, shape rows,
// texts, overflow and the fill and line-length measures of `layout`.
void flowInShape(BlockLayout &layout, LineFlow::ShapedText &text, const Shape &shape, double pad);

} // namespace LightArea
} // namespace plumet
