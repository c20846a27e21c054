/*
 * Builds made-up picture analyses and small model values for layout tests. A Picture keeps a
 * row-major grid of Cell values laid over the trimmed page, 200 columns wide with rows scaled by
 * the page's aspect. Each painting call edits that grid and then republishes it into `analysis` as
 * one vector per channel, so the analysis always matches the last painting. raster() hands the
 * address of `analysis` and the whole trim to a PageRaster. The free helpers make a two-language
 * book, a text block, the union of laid lines' bounds, and a rectangle containment check with
 * slack.
 */
#pragma once

#include "Analysis/ImageAnalysis.hpp"
#include "Analysis/PageRaster.hpp"
#include "Layout/LayoutEngine.hpp"
#include "Model/Book.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace plumet::testing {

// What one cell of a made-up picture holds.
struct Cell {
    float lum = 1;
    float busy = 0;
    std::uint8_t light = 1;
    float subject = 0;
    float r = 1, g = 1, b = 1;
};

inline constexpr Cell white{};
inline constexpr Cell darkCalm{0.03f, 0.0f, 0, 0.0f, 0.15f, 0.15f, 0.15f};
inline constexpr Cell busyMid{0.3f, 0.2f, 0, 0.0f, 0.5f, 0.6f, 0.4f};
inline constexpr Cell face{0.5f, 0.1f, 0, 1.0f, 0.8f, 0.6f, 0.5f};

// A made-up picture analysis laid exactly over the trimmed page, one picture
// cell per raster cell, so a test paints page rectangles onto the raster.
struct Picture {
    Size trim;
    ImageAnalysis analysis; // the cells as painted
    std::vector<Cell> painted;

    explicit Picture(Size pageTrim) : trim(pageTrim) {
        analysis.cols = 200;
        // Rows follow the page's aspect, rounded but never fewer than 40: a 612 × 612 page gives
        // 200 rows, while a 612 × 100 page gives 33, which is raised to 40.
        analysis.rows = std::max(40, static_cast<int>(std::lround(200 * trim.height / trim.width)));
        analysis.pixelWidth = 2000;
        // Truncated rather than rounded, so it need not equal the row count times 10.
        analysis.pixelHeight = static_cast<int>(2000 * trim.height / trim.width);
        // Cell (c, r) sits at index r * cols + c, the order setCells and publish rely on.
        painted.assign(static_cast<std::size_t>(analysis.cols) * analysis.rows, white);
        publish();
    }

    // Hands the painted cells to `analysis`.
    void publish() {
        // Rebuilds every channel from the whole grid on each call, so a chain of cells() calls
        // republishes once per link.
        std::size_t n = painted.size();
        std::vector<float> lum(n), busy(n), subject(n), r(n), g(n), b(n);
        std::vector<std::uint8_t> light(n);
        for (std::size_t i = 0; i < n; ++i) {
            const Cell &cell = painted[i];
            lum[i] = cell.lum;
            busy[i] = cell.busy;
            light[i] = cell.light;
            subject[i] = cell.subject;
            r[i] = cell.r;
            g[i] = cell.g;
            b[i] = cell.b;
        }
        analysis.lum = std::move(lum);
        analysis.busy = std::move(busy);
        analysis.light = std::move(light);
        analysis.subject = std::move(subject);
        analysis.r = std::move(r);
        analysis.g = std::move(g);
        analysis.b = std::move(b);
    }

    // On the square page this is 612 / 200 = 3.06 points.
    double cellW() const { return trim.width / analysis.cols; }
    double cellH() const { return trim.height / analysis.rows; }

    // Sets the cells columns c0 ..< c1, rows r0 ..< r1.
    Picture &cells(int c0, int c1, int r0, int r1, const Cell &cell) {
        setCells(c0, c1, r0, r1, cell);
        publish();
        return *this;
    }

    // Sets the cells whose centres lie in a page rectangle.
    Picture &paint(const Rect &rect, const Cell &cell) {
        setCellsIn(rect, cell);
        publish();
        return *this;
    }

    Picture &fill(const Cell &cell) { return cells(0, analysis.cols, 0, analysis.rows, cell); }

    // Sets the cells whose centres lie in the disc of `radius` points about
    // (cx, cy): a round picture.
    Picture &disc(double cx, double cy, double radius, const Cell &cell) {
        for (int r = 0; r < analysis.rows; ++r) {
            double dy = (r + 0.5) * cellH() - cy;
            // Rows whose centre lies at or beyond the radius are skipped, which also keeps the
            // square root's argument positive.
            if (std::abs(dy) >= radius)
                continue;
            double half = std::sqrt(radius * radius - dy * dy);
            // The strip is the chord's width at this row's centre and spans the row's full height,
            // so only this row's centres can fall inside it.
            setCellsIn({cx - half, r * cellH(), 2 * half, cellH()}, cell);
        }
        publish();
        return *this;
    }

    PageRaster raster() const {
        return PageRaster(trim, &analysis, Rect{0, 0, trim.width, trim.height});
    }

  private:
    void setCells(int c0, int c1, int r0, int r1, const Cell &cell) {
        for (int r = r0; r < r1; ++r)
            for (int c = c0; c < c1; ++c)
                painted[static_cast<std::size_t>(r * analysis.cols + c)] = cell;
    }

    void setCellsIn(const Rect &rect, const Cell &cell) {
        // A cell is set when its centre (c + 0.5) × cellW lies in [x, x + width). With x = 6.12
        // and cellW = 3.06, ceil(2 − 0.5) gives 2: cell 2's centre at 7.65 is in, but cell 1's
        // centre at 4.59 is not.
        auto c0 = static_cast<int>(std::ceil(rect.x / cellW() - 0.5));
        auto c1 = static_cast<int>(std::ceil((rect.x + rect.width) / cellW() - 0.5));
        auto r0 = static_cast<int>(std::ceil(rect.y / cellH() - 0.5));
        auto r1 = static_cast<int>(std::ceil((rect.y + rect.height) / cellH() - 0.5));
        // Clamping lets rectangles reach past the page edges without indexing outside the grid.
        setCells(std::max(c0, 0), std::min(c1, analysis.cols), std::max(r0, 0),
                 std::min(r1, analysis.rows), cell);
    }
};

inline Book squareBook() {
    Book book; // 8.5 in square: 612 × 612 points, a 200 × 200 raster
    book.languages = {"en", "fr"};
    return book;
}

inline TextBlock block(std::string id, Fit fit, NRect zone, std::string text = {}) {
    TextBlock b;
    b.id = std::move(id);
    b.fit = fit;
    b.zone = zone;
    // Empty text leaves the block with no "en" entry at all.
    if (!text.empty())
        b.text["en"] = std::move(text);
    return b;
}

// The lines must not be empty, since the first line's bounds seed the union.
inline Rect unionOfLines(const std::vector<LaidLine> &lines) {
    Rect u = lines.front().bounds();
    for (const LaidLine &l : lines) {
        Rect b = l.bounds();
        // The far edges are taken before x and y move, because the new width and height are
        // measured from them.
        double x1 = std::max(u.x + u.width, b.x + b.width);
        double y1 = std::max(u.y + u.height, b.y + b.height);
        u.x = std::min(u.x, b.x);
        u.y = std::min(u.y, b.y);
        u.width = x1 - u.x;
        u.height = y1 - u.y;
    }
    return u;
}

// The slack is allowed on all four sides, so an inner rectangle may overhang by up to 0.01 points.
inline bool inside(const Rect &inner, const Rect &outer, double slack = 0.01) {
    return inner.x >= outer.x - slack && inner.y >= outer.y - slack &&
           inner.x + inner.width <= outer.x + outer.width + slack &&
           inner.y + inner.height <= outer.y + outer.height + slack;
}

inline const std::string shortText = "The little fox ran home.";
inline const std::string storyText =
    "In a village on the slopes of the mountain, a little girl worked in the fields with her "
    "mother. Her name was Wangari. She loved being outside.";

} // namespace plumet::testing
