/*
 * Checks the normalised rectangle, whose fields are fractions of the page: clamping, rounding,
 * intersection, inset, conversion to and from points, equality and hashing.
 */
#include "Model/NRect.hpp"

#include <gtest/gtest.h>

namespace plumet {
namespace {

void expectNear(const NRect &actual, const NRect &expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-12);
    EXPECT_NEAR(actual.y, expected.y, 1e-12);
    EXPECT_NEAR(actual.w, expected.w, 1e-12);
    EXPECT_NEAR(actual.h, expected.h, 1e-12);
}

TEST(NRect, ClampedFixesSizeThenPushesInside) {
    struct Case {
        NRect in, out;
    };
    // Size is first held between 0.02 and 1, then the origin is pushed into 0 to 1 minus the size:
    // {0.9, 0.5, 0.3, 0.4} moves to x = 0.7 so its right edge is 1, and {-0.2, 1.5, 0, 2} becomes
    // 0.02 wide and 1 high at the origin.
    const Case cases[] = {
        {{0.9, 0.5, 0.3, 0.4}, {0.7, 0.5, 0.3, 0.4}},
        {{-0.2, 1.5, 0, 2}, {0, 0, 0.02, 1}},
        {{0.5, 0.5, 0.02, 0.02}, {0.5, 0.5, 0.02, 0.02}},
        {{0.9, 0.9, 0.5, 0.5}, {0.5, 0.5, 0.5, 0.5}},
        {{-0.1, 0, 0.01, 2}, {0, 0, 0.02, 1}},
    };
    for (const Case &c : cases)
        expectNear(c.in.clamped(), c.out);
}

// Halves round away from zero at the third decimal: 0.0005 gives 0.001 and -0.0005 gives -0.001,
// while 0.99949 drops to 0.999.
TEST(NRect, RoundedToThousandthsHalvesAwayFromZero) {
    expectNear(NRect{0.12345, 0.5, 0.0005, 0.99949}.rounded(), NRect{0.123, 0.5, 0.001, 0.999});
    expectNear(NRect{-0.0005, 0.9996, 0, 0}.rounded(), NRect{-0.001, 1, 0, 0});
}

TEST(NRect, IntersectionExcludesSharedEdges) {
    NRect left{0, 0, 0.5, 1};
    NRect right{0.5, 0, 0.5, 1};
    EXPECT_FALSE(left.intersects(right));
    EXPECT_EQ(left.intersection(right), std::nullopt);

    NRect a{0, 0, 0.6, 0.6};
    NRect b{0.4, 0.5, 0.6, 0.5};
    EXPECT_TRUE(a.intersects(b));
    ASSERT_TRUE(a.intersection(b));
    // The overlap runs from x 0.4 to 0.6 and from y 0.5 to 0.6, so it is 0.2 by 0.1.
    expectNear(*a.intersection(b), NRect{0.4, 0.5, 0.2, 0.1});
}

TEST(NRect, InsetFloorsSizeAtZeroAndNegativeInsetGrows) {
    // The width 0.1 less twice 0.1 would be -0.1, so it floors at 0.
    expectNear(NRect{0, 0, 0.1, 1}.insetBy(0.1, 0.1), NRect{0.1, 0.1, 0, 0.8});
    expectNear(NRect{0.2, 0.2, 0.2, 0.2}.insetBy(-0.1, 0), NRect{0.1, 0.2, 0.4, 0.2});
}

// Points are fractions times the page size, so 0.25 × 792 = 198; from divides back, after turning
// {612, 792, -306, -396} into the span 306 to 612 by 396 to 792.
TEST(NRect, ConvertsToPointsAndBack) {
    Size letter{612, 792};
    Rect points = NRect{0.5, 0.25, 0.5, 0.5}.cgRect(letter);
    EXPECT_EQ(points, (Rect{306, 198, 306, 396}));
    expectNear(NRect::from(points, letter), NRect{0.5, 0.25, 0.5, 0.5});
    // A rectangle with a negative size is normalised first.
    expectNear(NRect::from(Rect{612, 792, -306, -396}, letter), NRect{0.5, 0.5, 0.5, 0.5});
}

TEST(NRect, EqualityAndHashFollowTheFourFields) {
    std::hash<NRect> hash;
    EXPECT_EQ(NRect(0.1, 0.2, 0.3, 0.4), NRect(0.1, 0.2, 0.3, 0.4));
    EXPECT_NE(NRect(0.1, 0.2, 0.3, 0.4), NRect(0.2, 0.1, 0.3, 0.4));
    EXPECT_EQ(hash(NRect(0.1, 0.2, 0.3, 0.4)), hash(NRect(0.1, 0.2, 0.3, 0.4)));
    EXPECT_NE(hash(NRect(0.1, 0.2, 0.3, 0.4)), hash(NRect(0.2, 0.1, 0.3, 0.4)));
}

} // namespace
} // namespace plumet
