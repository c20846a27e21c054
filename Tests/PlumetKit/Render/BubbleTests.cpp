#include "Platform/Graphics/Bitmap.hpp"
#include "Render/PageRenderer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace plumet {
namespace {

BubbleShape shape(BubbleShape::Style style, std::uint64_t seed, Rect core = {100, 50, 200, 80},
                  double feather = 10) {
    BubbleShape s;
    s.core = core;
    s.color = RGBColor{0.2f, 0.4f, 0.6f};
    s.feather = feather;
    s.style = style;
    s.seed = seed;
    return s;
}

TEST(BubblePath, CloudPhasesComeFromSplitMix64) {
    // The first three outputs of SplitMix64 from state 0 are the published
    // 0xE220A8397B1DCDAF, 0x6E789E6AA1B965F4 and 0x06C45D188009454F.
    auto phases = PageRenderer::cloudPhases(0);
    const double turn = 2 * std::numbers::pi;
    EXPECT_DOUBLE_EQ(phases.p3, double(0xE220A8397B1DCDAFull % 1000) / 1000 * turn);
    EXPECT_DOUBLE_EQ(phases.p5, double(0x6E789E6AA1B965F4ull % 1000) / 1000 * turn);
    EXPECT_DOUBLE_EQ(phases.p7, double(0x06C45D188009454Full % 1000) / 1000 * turn);
    // The state wraps at 2^64 instead of overflowing into undefined behaviour.
    auto wrapped = PageRenderer::cloudPhases(std::numeric_limits<std::uint64_t>::max());
    EXPECT_GE(wrapped.p3, 0);
    EXPECT_LT(wrapped.p3, turn);
}

TEST(BubblePath, CloudOutlineDependsOnTheSeedAlone) {
    using Style = BubbleShape::Style;
    Path a = PageRenderer::bubblePath(shape(Style::cloud, 0));
    EXPECT_EQ(a, PageRenderer::bubblePath(shape(Style::cloud, 0)));
    EXPECT_NE(a, PageRenderer::bubblePath(shape(Style::cloud, 1)));
    // A move, 48 cubic segments through the 48 points, and the close.
    ASSERT_EQ(a.elements.size(), 50u);
    EXPECT_EQ(a.elements.front().verb, Path::Verb::moveTo);
    EXPECT_EQ(a.elements.back().verb, Path::Verb::close);
    EXPECT_EQ(a.elements[48].points[2], a.elements[0].points[0]); // the curve closes on point 0
}

TEST(BubblePath, CloudPointsLieOnAWobblySuperellipseAroundTheGrownCore) {
    // Core grown by 0.9 × feather: (91, 41, 218, 98); centre (200, 90).
    Path path = PageRenderer::bubblePath(shape(BubbleShape::Style::cloud, 42));
    const double a = 109, b = 49;
    double lowest = 2, highest = 0;
    for (std::size_t i = 1; i <= 48; ++i) {
        Path::Point p = path.elements[i].points[2];
        double k = std::pow(std::pow((p.x - 200) / a, 4) + std::pow((p.y - 90) / b, 4), 0.25);
        lowest = std::min(lowest, k);
        highest = std::max(highest, k);
    }
    EXPECT_GE(lowest, 0.9975 - 1e-9);
    EXPECT_LE(highest, 1.0625 + 1e-9);
    EXPECT_GT(highest - lowest, 0.01); // it does wobble
    // Point 0 lies on the right, at the centre's height.
    EXPECT_NEAR(path.elements[0].points[0].y, 90, 1e-9);
    EXPECT_GT(path.elements[0].points[0].x, 200 + a * 0.99);
}

TEST(BubblePath, PlateIsARoundedRectangleOfTheGrownCore) {
    // Grown by 0.4 × feather = 4: (96, 46, 208, 88); radius 0.22 × 88.
    Path path = PageRenderer::bubblePath(shape(BubbleShape::Style::plate, 7));
    const double r = 88 * 0.22;
    ASSERT_FALSE(path.elements.empty());
    EXPECT_NEAR(path.elements[0].points[0].x, 96 + r, 1e-9);
    EXPECT_NEAR(path.elements[0].points[0].y, 46, 1e-9);
    EXPECT_NEAR(path.elements[1].points[0].x, 96 + 208 - r, 1e-9);
    // The first corner ends r below the top on the right edge.
    EXPECT_NEAR(path.elements[2].points[2].x, 304, 1e-9);
    EXPECT_NEAR(path.elements[2].points[2].y, 46 + r, 1e-9);
}

std::uint32_t pixelAfter(const BubbleShape &s, double pointsToPixels, int x, int y) {
    auto bitmap = Bitmap::create(400, 200);
    Canvas canvas = bitmap->canvas();
    canvas.fill(Rect{0, 0, 400, 200}, TextColor{1, 1, 1, 1});
    PageRenderer::drawBubble(s, canvas, pointsToPixels);
    return bitmap->image()->at(x, y);
}

TEST(DrawBubble, PaintsTheColourAtItsAlphaInsideAndNothingFarOutside) {
    using Style = BubbleShape::Style;
    // Cloud at alpha 0.97 over white: 0.97 × 0.2 + 0.03 = 0.224 → 57.
    std::uint32_t inside = pixelAfter(shape(Style::cloud, 3), 1, 200, 90);
    EXPECT_NEAR(RGBAImage::red(inside), 57, 1);
    EXPECT_NEAR(RGBAImage::blue(inside), 0.97 * 153 + 0.03 * 255, 2);
    // Plate at alpha 0.93: 0.93 × 0.2 + 0.07 = 0.256 → 65.
    EXPECT_NEAR(RGBAImage::red(pixelAfter(shape(Style::plate, 3), 1, 200, 90)), 65, 1);
    EXPECT_EQ(pixelAfter(shape(Style::cloud, 3), 1, 10, 190), RGBAImage::pack(255, 255, 255, 255));
    // The edge is soft: half-way across the feather it is neither colour nor white.
    int edge = RGBAImage::red(pixelAfter(shape(Style::cloud, 3), 1, 200, 50 - 9));
    EXPECT_GT(edge, 60);
    EXPECT_LT(edge, 250);
    // A resolution that is not a number still draws, at the lowest mask resolution.
    EXPECT_NEAR(RGBAImage::red(pixelAfter(shape(Style::cloud, 3), std::nan(""), 200, 90)), 57, 2);
}

TEST(DrawBubble, LeavesOutShapesWhoseMaskWouldBeTooLarge) {
    // About 5300 points wide: 21000 mask pixels at the 4 a point that a zoom of
    // 10 is limited to, but 5300 at 1 a point.
    BubbleShape wide = shape(BubbleShape::Style::plate, 1, Rect{-2500, 50, 5100, 80});
    EXPECT_EQ(pixelAfter(wide, 10, 200, 90), RGBAImage::pack(255, 255, 255, 255));
    EXPECT_NEAR(RGBAImage::red(pixelAfter(wide, 1, 200, 90)), 65, 1);
    BubbleShape empty = shape(BubbleShape::Style::plate, 1, Rect{200, 90, 0, 0}, 0);
    EXPECT_EQ(pixelAfter(empty, 1, 200, 90), RGBAImage::pack(255, 255, 255, 255));
}

} // namespace
} // namespace plumet
