#include "Layout/LightArea.hpp"

#include "LayoutFixtures.hpp"

#include <gtest/gtest.h>

using namespace plumet;
using namespace plumet::testing;

namespace {

const Size square{612, 612}; // 200 × 200 cells of 3.06 points

// Page rectangle of the cells columns c0 ..< c1, rows r0 ..< r1.
Rect cellsRect(int c0, int c1, int r0, int r1) {
    double w = 612.0 / 200;
    return {c0 * w, r0 * w, (c1 - c0) * w, (r1 - r0) * w};
}

} // namespace

TEST(LightArea, TooFewCellsOrTooLowGiveNoArea) {
    PageRaster raster = Picture(square).raster();
    // 4 columns, or 2 rows, of cells.
    EXPECT_FALSE(LightArea::pictureShape(cellsRect(10, 14, 10, 30), raster, 0, 0, 0.3));
    EXPECT_FALSE(LightArea::pictureShape(cellsRect(10, 30, 10, 12), raster, 0, 0, 0.3));
    EXPECT_TRUE(LightArea::pictureShape(cellsRect(10, 15, 10, 13), raster, 0, 0, 0.3));
    // 10 rows (30.6 points) less twice the padding of 5 leave 20.6 points for
    // text: enough for a minimum width of 100 (0.2 × 100 = 20), not for 110.
    EXPECT_TRUE(LightArea::pictureShape(cellsRect(10, 60, 10, 20), raster, 5, 100, 0.3));
    EXPECT_FALSE(LightArea::pictureShape(cellsRect(10, 60, 10, 20), raster, 5, 110, 0.3));
}

TEST(LightArea, WhitePageGivesTheWholeRangeAtItsRasterRows) {
    PageRaster raster = Picture(square).raster();
    auto shape = LightArea::pictureShape(cellsRect(50, 150, 120, 180), raster, 6, 0, 0.3);
    ASSERT_TRUE(shape);
    ASSERT_EQ(shape->rows.size(), 200u);
    for (int r = 0; r < 200; ++r) {
        SCOPED_TRACE(r);
        if (r < 120 || r >= 180)
            EXPECT_FALSE(shape->rows[r]);
        else
            EXPECT_EQ(shape->rows[r], (LightArea::Run{50, 150}));
    }
    // The vertical range comes from the raster rows (120 to 180), not from
    // the rows' places inside the searched range (0 to 60).
    EXPECT_NEAR(shape->top, 120 * 3.06 + 6, 1e-9);
    EXPECT_NEAR(shape->bottom, 180 * 3.06 - 6, 1e-9);
}

TEST(LightArea, KeepsTheLargestPatchAndTheFirstOfEqualOnes) {
    Picture picture(square);
    picture.fill(darkCalm);
    // Two patches of 10 × 10 cells: the right one is higher, so it comes first
    // in row-major order; a third, smaller patch is ignored.
    picture.cells(120, 130, 50, 60, white)
        .cells(20, 30, 60, 70, white)
        .cells(60, 64, 10, 14, white);
    auto shape = LightArea::pictureShape(cellsRect(0, 200, 0, 200), picture.raster(), 0, 0, 0.001);
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->rows[55], (LightArea::Run{120, 130}));
    EXPECT_FALSE(shape->rows[65]);
    EXPECT_FALSE(shape->rows[12]);

    // Growing the lower patch by one cell makes it the largest.
    picture.cells(30, 31, 60, 61, white);
    shape = LightArea::pictureShape(cellsRect(0, 200, 0, 200), picture.raster(), 0, 0, 0.001);
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->rows[60], (LightArea::Run{20, 31}));
    EXPECT_FALSE(shape->rows[55]);
}

TEST(LightArea, SubjectCellsAreNotFreeAndTheShareIsInclusive) {
    Picture picture(square);
    picture.fill(darkCalm);
    // In a range of 10 × 10 cells, a patch of 30 light cells, one of them
    // marked as subject.
    picture.cells(10, 20, 10, 13, white);
    Rect range = cellsRect(10, 20, 10, 20);
    EXPECT_TRUE(LightArea::pictureShape(range, picture.raster(), 0, 0, 0.3));
    Cell lightSubject = white;
    lightSubject.subject = 0.5f;
    picture.cells(19, 20, 12, 13, lightSubject);
    EXPECT_FALSE(LightArea::pictureShape(range, picture.raster(), 0, 0, 0.3));
    lightSubject.subject = 0.49f;
    picture.cells(19, 20, 12, 13, lightSubject);
    EXPECT_TRUE(LightArea::pictureShape(range, picture.raster(), 0, 0, 0.3));
    // A subject weight that is not a number is not free either.
    lightSubject.subject = std::nanf("");
    picture.cells(19, 20, 12, 13, lightSubject);
    EXPECT_FALSE(LightArea::pictureShape(range, picture.raster(), 0, 0, 0.3));
}

TEST(LightArea, EachRowKeepsItsLongestRunTheLeftmostOfEqualOnes) {
    Picture picture(square);
    picture.fill(darkCalm);
    // A U: a full top row joins two arms of 4 cells; the row below has runs
    // of 4 and 4 (the left one wins) and the row under it runs of 3 and 4.
    picture.cells(0, 10, 0, 1, white);
    picture.cells(0, 4, 1, 2, white).cells(6, 10, 1, 2, white);
    picture.cells(0, 3, 2, 3, white).cells(6, 10, 2, 3, white);
    auto shape = LightArea::pictureShape(cellsRect(0, 10, 0, 3), picture.raster(), 0, 0, 0.3);
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->rows[0], (LightArea::Run{0, 10}));
    EXPECT_EQ(shape->rows[1], (LightArea::Run{0, 4}));
    EXPECT_EQ(shape->rows[2], (LightArea::Run{6, 10}));
}

TEST(LightArea, BandIsTheCommonRunSymmetricAboutTheWidestRow) {
    LightArea::Shape shape;
    shape.cellW = 10;
    shape.cellH = 10;
    shape.rows.assign(10, std::nullopt);
    shape.rows[2] = LightArea::Run{2, 10}; // x 20 … 100
    shape.rows[3] = LightArea::Run{0, 12}; // the widest: centre x = 60
    shape.rows[4] = LightArea::Run{4, 12}; // x 40 … 120
    shape.rows[5] = LightArea::Run{0, 12};
    shape.top = 20;
    shape.bottom = 60;

    auto band = LightArea::shapeBand(shape, 2, 1000);
    struct Case {
        const char *name;
        double y, h;
        std::optional<LineFlow::Band> expected;
    };
    const Case cases[] = {
        // Rows 3 and 4: common run x 40 … 120, less pad: 42 … 118; about 60:
        // half = min(18, 58) → 42 … 78.
        {"symmetric about the centre", 34, 6, LineFlow::Band{42, 78}},
        // Rows 2 and 3: common run 20 … 100 → 22 … 98; half = min(38, 38).
        {"whole common run", 22, 6, LineFlow::Band{22, 98}},
        // Rows 1 to 3 reach a row without a run.
        {"touches a row without run", 15, 10, std::nullopt},
        {"above the raster", 0, 10, std::nullopt},
        {"below the raster", 95, 10, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto got = band(c.y, c.h);
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (got) {
            EXPECT_NEAR(got->left, c.expected->left, 1e-9);
            EXPECT_NEAR(got->right, c.expected->right, 1e-9);
        }
    }
    // Capped at maxWidth about the centre.
    auto narrow = LightArea::shapeBand(shape, 2, 20)(22, 6);
    ASSERT_TRUE(narrow);
    EXPECT_NEAR(narrow->left, 50, 1e-9);
    EXPECT_NEAR(narrow->right, 70, 1e-9);
}

TEST(LightArea, BandOffCentreUsesTheWholeRunCappedAtMaxWidth) {
    LightArea::Shape shape;
    shape.cellW = 10;
    shape.cellH = 10;
    shape.rows.assign(6, std::nullopt);
    shape.rows[1] = LightArea::Run{8, 12}; // narrow upper part, x 80 … 120, right of the centre
    shape.rows[2] = LightArea::Run{0, 12}; // widest: centre 60
    auto band = LightArea::shapeBand(shape, 0, 1000);
    auto got = band(10, 10); // row 1 only
    ASSERT_TRUE(got);
    EXPECT_NEAR(got->left, 80, 1e-9);
    EXPECT_NEAR(got->right, 120, 1e-9);
    got = LightArea::shapeBand(shape, 0, 30)(10, 10);
    ASSERT_TRUE(got);
    EXPECT_NEAR(got->left, 85, 1e-9);
    EXPECT_NEAR(got->right, 115, 1e-9);
}
