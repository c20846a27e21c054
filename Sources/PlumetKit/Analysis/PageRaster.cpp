/*
 * Builds a page-sized grid over an image analysis. The constructor maps each page cell's centre to
 * one analysis cell through a shared CellPick, so the layers read the analysis values without
 * copying them. It also fills a summed-area table of subject weights. Without a usable picture
 * every layer is a constant blank. cellRange turns a rectangle into clipped cell bounds, which
 * subjectShare answers in constant time from the table and stats answers by walking the cells.
 */
#include "Analysis/PageRaster.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace plumet {

static constexpr int minimumRows = 40;

int PageRaster::rowsFor(Size trim) {
    // For example, a 595 × 842 trim gives 200 × 842 ÷ 595 ≈ 283 rows. A zero width gives inf or
    // NaN, and a negative ratio falls below 40; each of these yields 40 rows.
    double ratio = columns * trim.height / trim.width;
    if (!std::isfinite(ratio))
        return minimumRows;
    return int(std::max<double>(
        minimumRows, std::round(std::min(ratio, double(std::numeric_limits<int>::max() / 2)))));
}

// Integer part of a real clamped into [low, high]; not-a-number gives `low`.
static int clampedIndex(double v, int low, int high) {
    // NaN compares false, so it lands on low as well.
    if (!(v >= low))
        return low;
    if (v >= high)
        return high;
    return int(v);
}

PageRaster::PageRaster(Size trimSize, const ImageAnalysis *analysis, std::optional<Rect> imageRect)
    : trim(trimSize), rows(rowsFor(trimSize)) {
    const std::size_t n = std::size_t(cols) * std::size_t(rows);
    const std::size_t stride = std::size_t(cols) + 1;
    bool hasPicture = analysis && analysis->isConsistent() && imageRect && imageRect->width > 0 &&
                      imageRect->height > 0 && std::isfinite(imageRect->x) &&
                      std::isfinite(imageRect->y);
    if (!hasPicture) {
        lum = Layer<float>(1.0f, n);
        busy = Layer<float>(0.0f, n);
        light = Layer<std::uint8_t>(1, n);
        subject = Layer<float>(0.0f, n);
        r = g = b = Layer<float>(1.0f, n);
        subjectSAT.assign((std::size_t(rows) + 1) * stride, 0.0);
        return;
    }

    // The picture's rows and columns under the page cells' centres, found
    // once each.
    const ImageAnalysis &a = *analysis;
    auto pick = std::make_shared<CellPick>();
    pick->cols = cols;
    pick->rowStarts.reserve(std::size_t(rows));
    pick->pictureCols.reserve(std::size_t(cols));
    for (int i = 0; i < rows; ++i) {
        double y = trim.height * (i + 0.5) / rows;
        // For a picture placed at y 100 and 400 high over 50 analysis rows, a cell centred at y
        // 300 maps to (300 − 100) ÷ 400 × 50 = row 25. Cells beyond the picture clamp to its edge
        // rows.
        int pictureRow =
            clampedIndex((y - imageRect->y) / imageRect->height * a.rows, 0, a.rows - 1);
        pick->rowStarts.push_back(std::size_t(pictureRow) * std::size_t(a.cols));
    }
    for (int j = 0; j < cols; ++j) {
        double x = trim.width * (j + 0.5) / cols;
        pick->pictureCols.push_back(
            clampedIndex((x - imageRect->x) / imageRect->width * a.cols, 0, a.cols - 1));
    }
    // All seven layers share this one mapping.
    std::shared_ptr<const CellPick> shared = std::move(pick);
    lum = Layer<float>(a.lum, shared);
    busy = Layer<float>(a.busy, shared);
    light = Layer<std::uint8_t>(a.light, shared);
    subject = Layer<float>(a.subject, shared);
    r = Layer<float>(a.r, shared);
    g = Layer<float>(a.g, shared);
    b = Layer<float>(a.b, shared);

    // Filled row after row, each written once.
    subjectSAT.reserve((std::size_t(rows) + 1) * stride);
    // Row 0 and column 0 stay zero, so entry (i + 1, j + 1) is the sum over rows ≤ i and columns ≤
    // j.
    subjectSAT.insert(subjectSAT.end(), stride, 0.0);
    for (int i = 0; i < rows; ++i) {
        const std::size_t above = std::size_t(i) * stride;
        double running = 0;
        subjectSAT.push_back(0.0);
        for (int j = 0; j < cols; ++j) {
            running += subject.at(j, i);
            subjectSAT.push_back(running + subjectSAT[above + std::size_t(j) + 1]);
        }
    }
}

std::pair<int, int> PageRaster::cell(double x, double y) const {
    // Truncation towards zero, then the clamp: a point just left of the page is column 0.
    return {clampedIndex(std::trunc(x / cellW()), 0, cols - 1),
            clampedIndex(std::trunc(y / cellH()), 0, rows - 1)};
}

// floor or ceil of a real, clamped into an int's safe range first.
static int toIndex(double v) {
    // 2^30 keeps floor and ceil results well inside int before they are compared with cols and
    // rows.
    constexpr double limit = 1 << 30;
    if (std::isnan(v))
        return 0;
    return int(std::clamp(v, -limit, limit));
}

CellRange PageRaster::cellRange(const Rect &rect) const {
    // A rectangle with negative width or height covers the same cells as its normalised form.
    double minX = std::min(rect.x, rect.x + rect.width),
           maxX = std::max(rect.x, rect.x + rect.width);
    double minY = std::min(rect.y, rect.y + rect.height),
           maxY = std::max(rect.y, rect.y + rect.height);
    CellRange range;
    range.c0 = std::max(0, toIndex(std::floor(minX / cellW())));
    // c1 never falls below c0, so a rectangle off the page gives an empty range rather than a
    // reversed one.
    range.c1 = std::max(range.c0, std::min(cols, toIndex(std::ceil(maxX / cellW()))));
    range.r0 = std::max(0, toIndex(std::floor(minY / cellH())));
    range.r1 = std::max(range.r0, std::min(rows, toIndex(std::ceil(maxY / cellH()))));
    return range;
}

double PageRaster::subjectShare(const Rect &rect) const {
    CellRange c = cellRange(rect);
    double n = double(c.c1 - c.c0) * double(c.r1 - c.r0);
    if (n <= 0)
        return 0;
    const std::size_t stride = std::size_t(cols) + 1;
    auto S = [&](int row, int col) {
        return subjectSAT[std::size_t(row) * stride + std::size_t(col)];
    };
    // By inclusion and exclusion, this gives the sum over rows r0 to r1 − 1 and columns c0 to c1 −
    // 1, divided by the cell count.
    return (S(c.r1, c.c1) - S(c.r0, c.c1) - S(c.r1, c.c0) + S(c.r0, c.c0)) / n;
}

RasterStats PageRaster::stats(const Rect &rect) const {
    CellRange c = cellRange(rect);
    float sr = 0, sg = 0, sb = 0, sl = 0, sl2 = 0, sbusy = 0;
    int n = 0;
    for (int i = c.r0; i < c.r1; ++i) {
        for (int j = c.c0; j < c.c1; ++j) {
            float l = lum.at(j, i);
            sr += r.at(j, i);
            sg += g.at(j, i);
            sb += b.at(j, i);
            sl += l;
            sl2 += l * l;
            sbusy += busy.at(j, i);
            ++n;
        }
    }
    if (n == 0)
        return {};
    float count = float(n);
    float meanLum = sl / count;
    return {sr / count,
            sg / count,
            sb / count,
            meanLum,
            std::sqrt(std::max(0.0f, sl2 / count - meanLum * meanLum)),
            sbusy / count};
}

} // namespace plumet
