#pragma once

#include "Analysis/ImageAnalysis.hpp"
#include "Base/Geometry.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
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

    // Which analysis cell each page cell shows: the start of its picture row
    // and its picture column. Shared by the layers of one raster.
    struct CellPick {
        int cols = 0;
        std::vector<std::size_t> rowStarts; // one per page row
        std::vector<int> pictureCols;       // one per page column
    };

    // One value per page cell, row by row (cell (c, r) is entry r × cols + c),
    // read through to the analysis cell it shows: a raster copies none of the
    // picture's grids, so that making one costs no fresh memory for them.
    template <class T> class Layer {
      public:
        Layer() = default;
        // Every cell `blank`.
        Layer(T blank, std::size_t count) : blank_(blank), count_(count) {}
        Layer(CellValues<T> values, std::shared_ptr<const CellPick> pick)
            : values_(std::move(values)), pick_(std::move(pick)),
              count_(pick_->rowStarts.size() * pick_->pictureCols.size()) {}

        std::size_t size() const { return count_; }
        T at(int c, int r) const {
            if (!pick_)
                return blank_;
            return values_[pick_->rowStarts[std::size_t(r)] +
                           std::size_t(pick_->pictureCols[std::size_t(c)])];
        }
        T operator[](std::size_t cell) const {
            if (!pick_)
                return blank_;
            auto cols = std::size_t(pick_->cols);
            return at(int(cell % cols), int(cell / cols));
        }

        // Equal when every cell is.
        bool operator==(const Layer &other) const {
            if (count_ != other.count_)
                return false;
            for (std::size_t i = 0; i < count_; ++i)
                if (!((*this)[i] == other[i]))
                    return false;
            return true;
        }

      private:
        CellValues<T> values_;
        std::shared_ptr<const CellPick> pick_; // null: every cell is `blank_`
        T blank_{};
        std::size_t count_ = 0;
    };

    Size trim;
    int cols = columns;
    int rows = 0;
    Layer<float> lum;
    Layer<float> busy;
    Layer<std::uint8_t> light;
    Layer<float> subject;
    Layer<float> r;
    Layer<float> g;
    Layer<float> b;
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
