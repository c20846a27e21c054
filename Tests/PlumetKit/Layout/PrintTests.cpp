/*
 * Checks the print geometry helpers: where a picture of a given pixel size lands so that it covers
 * the page's bleed box, what resolution it then has on paper, and the safe area inside the trim.
 * Each table row feeds the same inputs to both imageRect and ppi, so the rectangle and the
 * resolution must agree case by case.
 */
#include "Layout/Print.hpp"

#include <gtest/gtest.h>

using namespace plumet;

namespace {

// One table row; the expected rectangle is in trim points with the origin at the trim corner, so
// the 9-point bleed shows as negative x and y.
struct ImageRectCase {
    const char *name;
    Size pixels;
    Size trim;
    std::optional<SpreadSide> spread;
    Rect expected;
    double ppi;
};

void expectRectNear(const Rect &actual, const Rect &expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
    EXPECT_NEAR(actual.width, expected.width, 1e-9);
    EXPECT_NEAR(actual.height, expected.height, 1e-9);
}

} // namespace

// Worked case "wide on square": the bleed box is 630 points square, the picture is scaled to its
// height, 1536 × 630/1024 = 945 wide, and centred at x = -9 - (945 - 630)/2 = -166.5; on a right
// spread page the two-page picture moves left by one trim width, -18 - 612 = -630.
TEST(Print, ImageRectCoversTheBleedBoxAndGivesTheEffectiveResolution) {
    const ImageRectCase cases[] = {
        {"square on square", {1024, 1024}, {612, 612}, {}, {-9, -9, 630, 630}, 1024 / 8.75},
        {"wide on square", {1536, 1024}, {612, 612}, {}, {-166.5, -9, 945, 630}, 1024 / 8.75},
        {"spread left",
         {2048, 1024},
         {612, 612},
         SpreadSide::left,
         {-18, -9, 1260, 630},
         1024 / 8.75},
        {"spread right",
         {2048, 1024},
         {612, 612},
         SpreadSide::right,
         {-630, -9, 1260, 630},
         1024 / 8.75},
        {"landscape on portrait",
         {3000, 2000},
         {612, 792},
         {},
         {-301.5, -9, 1215, 810},
         3000 / 16.875},
        {"no pixels", {0, 0}, {612, 792}, {}, {-9, -9, 630, 810}, 0},
        {"negative pixels", {-5, 100}, {612, 792}, {}, {-9, -9, 630, 810}, -5 / 8.75},
        {"no pixels, right spread",
         {0, 0},
         {612, 612},
         SpreadSide::right,
         {-621, -9, 1242, 630},
         0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        expectRectNear(Print::imageRect(c.pixels, c.trim, c.spread), c.expected);
        EXPECT_NEAR(Print::ppi(c.pixels, c.trim, c.spread), c.ppi, 1e-9);
    }
    EXPECT_NEAR(Print::ppi({1024, 1024}, {612, 612}, {}), 117.0286, 1e-4);
    EXPECT_NEAR(Print::ppi({3000, 2000}, {612, 792}, {}), 177.78, 1e-2);
}

// The safe area lies 27 points inside each trim edge, 612 - 54 = 558 wide; a 54 × 40 trim leaves a
// width of 0 and a height of -14.
TEST(Print, SafeRectInsetsTheTrim) {
    expectRectNear(Print::safeRect({612, 792}), {27, 27, 558, 738});
    Rect degenerate = Print::safeRect({54, 40});
    EXPECT_LE(degenerate.width, 0);
    EXPECT_LT(degenerate.height, 0);
}
