/*
 * Neighbourhood filters over row-major grids of cols × rows cells: a windowed standard deviation
 * of floats, and 3 × 3 erosion and dilation of byte masks, which openThenClose chains. Windows are
 * clipped at the grid's edges, so border cells use fewer neighbours instead of padding. Every
 * input vector must hold exactly cols × rows entries.
 */
#include "Analysis/GridFilters.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace plumet::GridFilters {

std::vector<float> localStdDev(const std::vector<float> &values, int cols, int rows, int radius) {
    std::vector<float> out(values.size());
    for (int i = 0; i < rows; ++i) {
        int r0 = std::max(0, i - radius), r1 = std::min(rows - 1, i + radius);
        for (int j = 0; j < cols; ++j) {
            int c0 = std::max(0, j - radius), c1 = std::min(cols - 1, j + radius);
            float sum = 0, squares = 0;
            for (int r = r0; r <= r1; ++r) {
                for (int c = c0; c <= c1; ++c) {
                    float v = values[std::size_t(r) * cols + c];
                    sum += v;
                    squares += v * v;
                }
            }
            // Cell count of the clipped window. With radius 2, a corner cell has 3 × 3 = 9 cells
            // and an inner cell has 5 × 5 = 25.
            float n = float((r1 - r0 + 1) * (c1 - c0 + 1));
            float mean = sum / n;
            // Variance is the mean of the squares minus the squared mean. Float rounding can make
            // it slightly negative, so it is clamped before sqrt.
            out[std::size_t(i) * cols + j] = std::sqrt(std::max(0.0f, squares / n - mean * mean));
        }
    }
    return out;
}

// Every cell gets `all ? every : any` of the non-zero tests over its window.
static std::vector<std::uint8_t> morph(const std::vector<std::uint8_t> &mask, int cols, int rows,
                                       bool all) {
    std::vector<std::uint8_t> out(mask.size());
    for (int i = 0; i < rows; ++i) {
        int r0 = std::max(0, i - 1), r1 = std::min(rows - 1, i + 1);
        for (int j = 0; j < cols; ++j) {
            int c0 = std::max(0, j - 1), c1 = std::min(cols - 1, j + 1);
            bool result = all;
            // Both loops stop at the first cell that disagrees with the mode. For erosion a zero
            // sets the cell to 0, and for dilation a non-zero sets it to 1.
            for (int r = r0; r <= r1 && result == all; ++r)
                for (int c = c0; c <= c1 && result == all; ++c)
                    if ((mask[std::size_t(r) * cols + c] != 0) != all)
                        result = !all;
            out[std::size_t(i) * cols + j] = result ? 1 : 0;
        }
    }
    return out;
}

std::vector<std::uint8_t> erode(const std::vector<std::uint8_t> &mask, int cols, int rows) {
    return morph(mask, cols, rows, true);
}

std::vector<std::uint8_t> dilate(const std::vector<std::uint8_t> &mask, int cols, int rows) {
    return morph(mask, cols, rows, false);
}

std::vector<std::uint8_t> openThenClose(const std::vector<std::uint8_t> &mask, int cols, int rows) {
    auto opened = dilate(erode(mask, cols, rows), cols, rows);
    return erode(dilate(opened, cols, rows), cols, rows);
}

} // namespace plumet::GridFilters
