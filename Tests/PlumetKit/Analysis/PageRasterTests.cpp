#include "Analysis/PageRaster.hpp"
#include "Layout/Print.hpp"

#include <gtest/gtest.h>

using namespace plumet;

namespace {

// An analysis whose cell (c, r) has subject and colour telling where it is.
ImageAnalysis labelledAnalysis(int cols, int rows) {
    ImageAnalysis a;
    a.cols = cols;
    a.rows = rows;
    a.pixelWidth = cols * 4;
    a.pixelHeight = rows * 4;
    std::size_t n = std::size_t(cols) * rows;
    a.lum = std::vector<float>(n, 0.2f);
    a.busy = std::vector<float>(n, 0.1f);
    a.light = std::vector<std::uint8_t>(n, 0);
    a.subject = std::vector<float>(n, 0.0f);
    a.b = std::vector<float>(n, 0.5f);
    std::vector<float> red(n), green(n);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            red[a.idx(c, r)] = float(c);
            green[a.idx(c, r)] = float(r);
        }
    }
    a.r = std::move(red);
    a.g = std::move(green);
    return a;
}

} // namespace

TEST(PageRaster, RowsFollowTheTrim) {
    struct Case {
        Size trim;
        int rows;
    };
    const Case cases[] = {
        {{612, 792}, 259}, {{612, 612}, 200}, {{594, 432}, 145}, {{1000, 100}, 40}};
    for (const auto &c : cases) {
        PageRaster raster(c.trim, nullptr, std::nullopt);
        EXPECT_EQ(raster.cols, 200);
        EXPECT_EQ(raster.rows, c.rows) << c.trim.width << "x" << c.trim.height;
        EXPECT_EQ(raster.subjectSAT.size(), std::size_t(c.rows + 1) * 201);
    }
}

TEST(PageRaster, WithoutAPictureThePageIsBlank) {
    ImageAnalysis a = labelledAnalysis(16, 16);
    const Rect anywhere{100, 100, 200, 300};
    for (const PageRaster &raster : {PageRaster({612, 792}, nullptr, Rect{0, 0, 612, 792}),
                                     PageRaster({612, 792}, &a, std::nullopt),
                                     PageRaster({612, 792}, &a, Rect{0, 0, 0, 792})}) {
        EXPECT_EQ(raster.stats(anywhere), (RasterStats{1, 1, 1, 1, 0, 0}));
        EXPECT_EQ(raster.subjectShare(anywhere), 0.0);
        for (std::size_t cell = 0; cell < raster.light.size(); ++cell)
            ASSERT_EQ(raster.light[cell], 1) << cell;
    }
}

TEST(PageRaster, CellsOfPointsAndRectangles) {
    PageRaster raster({612, 792}, nullptr, std::nullopt);
    struct RangeCase {
        const char *name;
        Rect rect;
        CellRange expected;
    };
    const RangeCase ranges[] = {
        {"whole trim", {0, 0, 612, 792}, {0, 200, 0, 259}},
        {"left of the page", {-50, 10, 20, 20}, {0, 0, 3, 10}},
        {"above the page", {10, -50, 20, 20}, {3, 10, 0, 0}},
        {"touching two cells", {3, 0, 1, 1}, {0, 2, 0, 1}},
        {"past the right edge", {700, 10, 20, 20}, {228, 228, 3, 10}},
    };
    for (const auto &c : ranges) {
        SCOPED_TRACE(c.name);
        CellRange range = raster.cellRange(c.rect);
        EXPECT_EQ(range, c.expected);
    }
    EXPECT_TRUE(raster.cellRange({-50, -50, 20, 20}).isEmpty());
    EXPECT_TRUE(raster.cellRange({700, 10, 20, 20}).isEmpty());

    EXPECT_EQ(raster.cell(-5, -5), std::make_pair(0, 0));
    EXPECT_EQ(raster.cell(1000, 1000), std::make_pair(199, 258));
    EXPECT_EQ(raster.cell(3.1, 3.1), std::make_pair(1, 1));
}

TEST(PageRaster, CellsTakeThePictureCellUnderTheirCentre) {
    // A 16 × 16 grid printed on a 612 pt square page with the bleed: the
    // page's edge cells map to picture cells just inside the picture's edge.
    ImageAnalysis a = labelledAnalysis(16, 16);
    Rect placed = Print::imageRect({64, 64}, {612, 612}, std::nullopt);
    PageRaster raster({612, 612}, &a, placed);
    auto at = [&](int c, int r) { return std::size_t(r) * raster.cols + c; };
    EXPECT_EQ(raster.r[at(0, 0)], 0.0f);
    EXPECT_EQ(raster.g[at(0, 0)], 0.0f);
    EXPECT_EQ(raster.r[at(199, 199)], 15.0f);
    EXPECT_EQ(raster.g[at(199, 199)], 15.0f);
    // The middle of the page is the middle of the picture.
    EXPECT_EQ(raster.r[at(100, 100)], 8.0f);
    EXPECT_EQ(raster.lum[at(100, 100)], 0.2f);
    EXPECT_EQ(raster.light[at(100, 100)], 0);

    // A picture placed wholly right of the page: every cell takes its left edge.
    PageRaster shifted({612, 612}, &a, Rect{1000, 0, 100, 612});
    EXPECT_EQ(shifted.r[at(0, 50)], 0.0f);
    EXPECT_EQ(shifted.r[at(199, 50)], 0.0f);

    // A spread's right page shows the right half of the picture.
    Rect right = Print::imageRect({128, 64}, {612, 612}, SpreadSide::right);
    PageRaster rightPage({612, 612}, &a, right);
    EXPECT_GE(rightPage.r[at(0, 100)], 7.0f);
    EXPECT_EQ(rightPage.r[at(199, 100)], 15.0f);
}

TEST(PageRaster, SubjectShareAndStatistics) {
    // The left half of the picture is subject.
    ImageAnalysis a = labelledAnalysis(2, 2);
    a.subject = {1, 0, 1, 0};
    a.lum = {0.2f, 0.8f, 0.2f, 0.8f};
    PageRaster raster({600, 600}, &a, Rect{0, 0, 600, 600});
    EXPECT_DOUBLE_EQ(raster.subjectShare({0, 0, 600, 600}), 0.5);
    EXPECT_DOUBLE_EQ(raster.subjectShare({0, 0, 300, 600}), 1.0);
    EXPECT_DOUBLE_EQ(raster.subjectShare({300, 0, 300, 600}), 0.0);
    EXPECT_DOUBLE_EQ(raster.subjectShare({700, 0, 10, 10}), 0.0);
    // A rectangle straddling the middle: 2 of its 4 columns are subject.
    EXPECT_DOUBLE_EQ(raster.subjectShare({294, 0, 12, 3}), 0.5);

    // Sums run in single precision over 40,000 cells: compare loosely.
    RasterStats whole = raster.stats({0, 0, 600, 600});
    EXPECT_NEAR(whole.lum, 0.5f, 1e-3f);
    EXPECT_NEAR(whole.std, 0.3f, 1e-3f);
    EXPECT_NEAR(whole.busy, 0.1f, 1e-3f);
    EXPECT_NEAR(whole.b, 0.5f, 1e-3f);
    RasterStats left = raster.stats({0, 0, 300, 600});
    EXPECT_NEAR(left.lum, 0.2f, 1e-3f);
    EXPECT_NEAR(left.std, 0.0f, 1e-2f);
    EXPECT_EQ(raster.stats({700, 0, 10, 10}), (RasterStats{1, 1, 1, 1, 0, 0}));
}
