#pragma once

#include "Analysis/ImageAnalysis.hpp"
#include "Base/Geometry.hpp"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace plumet {

// The cells of a page that a rectangle touches: columns c0 ≤ c < c1 and rows
// r0 ≤ r < r1, clipped to the grid.
struct CellRange {
    int c0 = 0;
    int c1 = 0;
    int r0 = 0;
    int r1 = 0;

    bool isEmpty() const { return c1 <= c0 || r1 <= r0; }
    bool operator==(const CellRange &) const = default;
};

// The mean colour, luminance, luminance spread and busyness behind a rectangle.
struct RasterStats {
    float r = 1;
    float g = 1;
    float b = 1;
    float lum = 1;
    float std = 0;
    float busy = 0;

    bool operator==(const RasterStats &) const = default;
};

// A picture's analysis carried over onto one page: a fixed grid over the trim,
// 200 columns wide, each cell holding the analysis cell under its centre once
// the picture stands where it is printed. Immutable once built.
struct PageRaster {
    static constexpr int columns = 200;

    Size trim;
    int cols = columns;
    int rows = 0;
    std::vector<float> lum;
    std::vector<float> busy;
    std::vector<std::uint8_t> light;
    std::vector<float> subject;
    std::vector<float> r;
    std::vector<float> g;
    std::vector<float> b;
    std::vector<double> subjectSAT; // (rows + 1) × (cols + 1) running sums of subject

    // Without an analysis or a picture rectangle (or with one of no area) the
    // page is blank: white, light, calm and without subject.
    PageRaster(Size trim, const ImageAnalysis *analysis, std::optional<Rect> imageRect);

    double cellW() const { return trim.width / cols; }
    double cellH() const { return trim.height / rows; }

    // The (column, row) of the cell holding a point, clamped to the grid.
    std::pair<int, int> cell(double x, double y) const;
    CellRange cellRange(const Rect &rect) const;
    // The mean subject weight of the cells a rectangle touches; 0 for none.
    double subjectShare(const Rect &rect) const;
    RasterStats stats(const Rect &rect) const;

    // The number of rows of a page of that trim: 200 × height ÷ width rounded, at least 40.
    static int rowsFor(Size trim);

    bool operator==(const PageRaster &) const = default;
};

} // namespace plumet
