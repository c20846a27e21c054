/*
 * Finds the largest connected patch of light, subject-free raster cells under a block's region and
 * sets text into it. pictureShape labels the free cells and keeps the largest component as a
 * Shape: one widest run per raster row, plus the vertical limits for text. flowInShape makes a
 * band function from that Shape with shapeBand, which copies the Shape. It flows the text with
 * LineFlow, then moves the text down towards the area's weighted vertical middle. The same pad is
 * meant for both calls, since the Shape's top and bottom already include it.
 */
#include "Layout/LightArea.hpp"

#include "Analysis/PageRaster.hpp"
#include "Layout/BlockMeasures.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <tuple>

namespace plumet::LightArea {

// Labels the 4-connected components of `free` (nc × nr, row-major) and
// returns the label of every cell (0 = not free) and the label of the
// largest component, the first found of equal ones (0 when none).
static int largestComponent(const std::vector<char> &free, int nc, int nr,
                            std::vector<int> &labels) {
    // Labels start at 1, so 0 marks cells that are either not free or not yet reached. An explicit
    // stack keeps the fill's depth independent of the patch size.
    labels.assign(free.size(), 0);
    std::vector<int> stack;
    int next = 0;
    int best = 0;
    std::size_t bestCount = 0;
    for (int start = 0; start < nc * nr; ++start) {
        if (!free[start] || labels[start] != 0)
            continue;
        ++next;
        std::size_t count = 0;
        // A cell is labelled when it is pushed, not when it is popped, so it enters the stack once
        // and count counts it once.
        labels[start] = next;
        stack.push_back(start);
        while (!stack.empty()) {
            int cell = stack.back();
            stack.pop_back();
            ++count;
            int row = cell / nc;
            int col = cell % nc;
            auto visit = [&](int r, int c) {
                if (r < 0 || r >= nr || c < 0 || c >= nc)
                    return;
                int i = r * nc + c;
                if (!free[i] || labels[i] != 0)
                    return;
                labels[i] = next;
                stack.push_back(i);
            };
            visit(row, col + 1);
            visit(row, col - 1);
            visit(row + 1, col);
            visit(row - 1, col);
        }
        // A strict comparison keeps the earlier label when two components have the same size.
        if (count > bestCount) {
            bestCount = count;
            best = next;
        }
    }
    return best;
}

std::optional<Shape> pictureShape(const Rect &region, const PageRaster &raster, double pad,
                                  double minWidth, double minShare) {
    auto range = raster.cellRange(region);
    // Each free cell maps to one raster cell of the range. Below 5 columns or 3 rows there is too
    // little room to try.
    int nc = range.c1 - range.c0;
    int nr = range.r1 - range.r0;
    if (nc < 5 || nr < 3)
        return std::nullopt;

    std::vector<char> free(static_cast<std::size_t>(nc) * nr, 0);
    for (int j = 0; j < nr; ++j) {
        for (int k = 0; k < nc; ++k) {
            // The raster index uses the raster's full column stride. free uses the range's own
            // width nc.
            int i = (range.r0 + j) * raster.cols + range.c0 + k;
            // Written so that a subject weight that is not a number is not free.
            free[j * nc + k] = raster.light[i] == 1 && raster.subject[i] < 0.5f;
        }
    }
    std::vector<int> labels;
    int kept = largestComponent(free, nc, nr, labels);
    if (kept == 0)
        return std::nullopt;
    auto cells = std::count(labels.begin(), labels.end(), kept);
    // For example, a 10 × 6 range has 60 cells; with minShare 0.3 the patch needs at least 18 of
    // them.
    if (static_cast<double>(cells) < minShare * nc * nr)
        return std::nullopt;

    Shape shape;
    shape.cellW = raster.trim.width / raster.cols;
    shape.cellH = raster.trim.height / raster.rows;
    // Rows are indexed by raster row, not range row. Rows outside the range, or without a run,
    // stay empty.
    shape.rows.assign(static_cast<std::size_t>(raster.rows), std::nullopt);
    int first = -1;
    int last = -1;
    for (int j = 0; j < nr; ++j) {
        // The longest run of the kept component in this row; the leftmost
        // of equally long ones.
        std::optional<Run> best;
        int k = 0;
        while (k < nc) {
            if (labels[j * nc + k] != kept) {
                ++k;
                continue;
            }
            int start = k;
            while (k < nc && labels[j * nc + k] == kept)
                ++k;
            if (!best || k - start > best->width())
                best = Run{start, k};
        }
        if (!best)
            continue;
        int row = range.r0 + j;
        // Range columns are shifted back to raster columns. For example, with c0 = 4 a run 2..7
        // becomes 6..11.
        shape.rows[static_cast<std::size_t>(row)] = Run{range.c0 + best->lo, range.c0 + best->hi};
        if (first < 0)
            first = row;
        last = row;
    }
    // Vertical positions come from the raster rows of the area, not from the
    // rows' places inside the searched range.
    shape.top = pad + first * shape.cellH;
    // A nonzero kept label has at least one cell, so first and last are set here. Example: cellH
    // 10, pad 3, rows 2..7 give top 23 and bottom 77.
    shape.bottom = (last + 1) * shape.cellH - pad;
    // The negated test also rejects a NaN height.
    if (!(shape.bottom - shape.top > 0.2 * minWidth))
        return std::nullopt;
    return shape;
}

LineFlow::BandFunction shapeBand(const Shape &shape, double pad, double maxWidth) {
    std::optional<double> centre;
    int widest = -1;
    for (const auto &run : shape.rows) {
        // The strict comparison makes the first widest row set the centre. For example, run 4..12
        // with cellW 5 gives centre 40.
        if (run && run->width() > widest) {
            widest = run->width();
            centre = (run->lo + run->hi) / 2.0 * shape.cellW;
        }
    }
    return [shape, pad, maxWidth, centre](double y, double h) -> std::optional<LineFlow::Band> {
        // These are the rows the line touches, counting pad above and below. For example, y 23, h
        // 12, pad 3, cellH 10 give rows 2 and 3.
        double fa = std::floor((y - pad) / shape.cellH);
        double fb = std::ceil((y + h + pad) / shape.cellH);
        if (!std::isfinite(fa) || !std::isfinite(fb))
            return std::nullopt;
        if (fa < 0 || fb > static_cast<double>(shape.rows.size()) || fa >= fb)
            return std::nullopt;
        int ra = static_cast<int>(fa);
        int rb = static_cast<int>(fb);
        int lo = 0;
        int hi = 0;
        for (int r = ra; r < rb; ++r) {
            const auto &run = shape.rows[static_cast<std::size_t>(r)];
            // A touched row with no run means a gap in the area, so there is no room for this
            // line.
            if (!run)
                return std::nullopt;
            // The room is the overlap of all touched runs; an empty overlap is caught by the left
            // >= right test.
            lo = r == ra ? run->lo : std::max(lo, run->lo);
            hi = r == ra ? run->hi : std::min(hi, run->hi);
        }
        double left = lo * shape.cellW + pad;
        double right = hi * shape.cellW - pad;
        if (left >= right)
            return std::nullopt;
        if (centre && left < *centre && *centre < right) {
            // The band keeps the centre in the middle, using the nearer edge. For example, left
            // 20, right 70, centre 40 and maxWidth 100 give 20..60.
            double half = std::min({*centre - left, right - *centre, maxWidth / 2});
            return LineFlow::Band{*centre - half, *centre + half};
        }
        if (right - left > maxWidth) {
            // When the centre lies outside the room, the band is centred on the room itself and
            // cut to maxWidth.
            double mid = (left + right) / 2;
            return LineFlow::Band{mid - maxWidth / 2, mid + maxWidth / 2};
        }
        return LineFlow::Band{left, right};
    };
}

// The middle of the area as the eye sees it: the rows' middles weighted by
// their run lengths.
static double visualCentre(const Shape &shape, double pad) {
    double weighted = 0;
    double weights = 0;
    for (std::size_t i = 0; i < shape.rows.size(); ++i) {
        const auto &run = shape.rows[i];
        if (!run)
            continue;
        double middle = (static_cast<double>(i) + 0.5) * shape.cellH;
        if (middle < shape.top - pad || middle > shape.bottom + pad)
            continue;
        weighted += middle * run->width();
        weights += run->width();
    }
    // An area with no counted rows falls back to the middle of the text range.
    if (weights == 0)
        return (shape.top + shape.bottom) / 2;
    return weighted / weights;
}

void flowInShape(BlockLayout &layout, LineFlow::ShapedText &text, const Shape &shape, double pad) {
    const std::vector<TextUnit> &units = text.units();
    const LineFlow::Params &p = text.params();
    // Lines are limited to about 52 average characters.
    double maxWidth = text.averageCharWidth() * 52;
    auto band = shapeBand(shape, pad, maxWidth);

    double widest = 0;
    for (const auto &run : shape.rows) {
        if (run)
            widest = std::max(widest, shape.cellW * run->width());
    }
    // Narrower lines move down, so text does not trickle into the area's tips.
    double minWidth = std::max(6 * p.size, (widest - 2 * pad) * 0.42);

    // These rows are in layout units: each row's top y and its run's left and right x.
    layout.shapeRows.clear();
    for (std::size_t i = 0; i < shape.rows.size(); ++i) {
        if (const auto &run = shape.rows[i])
            layout.shapeRows.push_back({static_cast<double>(i) * shape.cellH, run->lo * shape.cellW,
                                        run->hi * shape.cellW});
    }

    auto f = LineFlow::flow(text, {.top = shape.top, .bottom = shape.bottom, .minWidth = minWidth},
                            band);
    if (!f.overflowUnit && !f.lines.empty()) {
        double yc = visualCentre(shape, pad);
        double th = BlockMeasures::textHeight(f.lines);
        // The target top is the visual centre less half the text height, clamped between top and
        // bottom − th, and measured from top. Example: top 20, bottom 220, yc 130, th 60 give a
        // shift of 80.
        double shift = std::min(shape.bottom - th, std::max(shape.top, yc - th / 2)) - shape.top;
        // Shifts of 2 or less leave the first flow as it is.
        if (shift > 2) {
            // The band depends on the height, so a moved text may break
            // differently; stepping back by eighths keeps the largest shift
            // that still fits. k = 0 repeats the first flow.
            for (int k = 8; k >= 0; --k) {
                auto moved = LineFlow::flow(text,
                                            {.top = shape.top + shift * k / 8,
                                             .bottom = shape.bottom,
                                             .minWidth = minWidth},
                                            band);
                if (!moved.overflowUnit) {
                    f = std::move(moved);
                    break;
                }
            }
        }
    }

    // The split follows the flow's overflow unit and offset.
    std::tie(layout.fittedText, layout.overflowText) = LineFlow::splitText(units, f);
    layout.lines = std::move(f.lines);
    // The region runs from the first area row's top to the last one's bottom, because top and
    // bottom each include pad.
    layout.region.y = shape.top - pad;
    layout.region.height = (shape.bottom - shape.top) + 2 * pad;
    layout.overflow = f.overflowUnit.has_value();
    layout.textBounds = BlockMeasures::boundsOrZero(layout.lines);
    double height = shape.bottom - shape.top;
    // Fill is the text height divided by the text range's height, and 0 when nothing was set.
    layout.fill = height > 0 && !layout.lines.empty() ? layout.textBounds.height / height : 0;
    layout.maxLineChars = BlockMeasures::longestLineChars(layout.lines);
}

} // namespace plumet::LightArea
