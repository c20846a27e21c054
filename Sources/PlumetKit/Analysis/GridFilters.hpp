#pragma once

#include <cstdint>
#include <vector>

namespace plumet::GridFilters {

// For each cell, the standard deviation of `values` over the window of
// `radius` cells around it, cut at the grid's edges (single precision).
std::vector<float> localStdDev(const std::vector<float> &values, int cols, int rows, int radius);

// 3 × 3 binary morphology, windows cut at the grid's edges (cells outside are
// ignored, not counted as 0 or 1).
std::vector<std::uint8_t> erode(const std::vector<std::uint8_t> &mask, int cols, int rows);
std::vector<std::uint8_t> dilate(const std::vector<std::uint8_t> &mask, int cols, int rows);

// Opening (erode, dilate) removes specks and thin strands; closing (dilate,
// erode) fills small holes. Returns closing(opening(mask)).
std::vector<std::uint8_t> openThenClose(const std::vector<std::uint8_t> &mask, int cols, int rows);

} // namespace plumet::GridFilters
