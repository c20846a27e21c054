/*
 * Checks the point-rectangle helpers: intersection and intersects must agree on every case, and
 * union, inset and growth give the rectangles written out.
 */
#include "Layout/RectMath.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace plumet;

// Rectangles that only share an edge, or that have a NaN coordinate, have no intersection.
TEST(RectMath, IntersectionNeedsASharedArea) {
    struct Case {
        const char *name;
        Rect a, b;
        std::optional<Rect> expected;
    };
    const Case cases[] = {
        {"overlap", {0, 0, 10, 10}, {5, 6, 10, 10}, Rect{5, 6, 5, 4}},
        {"inside", {0, 0, 10, 10}, {2, 3, 4, 5}, Rect{2, 3, 4, 5}},
        {"touching edge", {0, 0, 10, 10}, {10, 0, 5, 5}, std::nullopt},
        {"apart", {0, 0, 10, 10}, {20, 20, 5, 5}, std::nullopt},
        {"not a number", {std::nan(""), 0, 10, 10}, {0, 0, 5, 5}, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RectMath::intersection(c.a, c.b), c.expected);
        EXPECT_EQ(RectMath::intersects(c.a, c.b), c.expected.has_value());
    }
}

TEST(RectMath, UnionInsetAndGrowth) {
    EXPECT_EQ(RectMath::unite({0, 0, 10, 10}, {20, -5, 5, 5}), (Rect{0, -5, 25, 15}));
    EXPECT_EQ(RectMath::insetBy({0, 0, 10, 20}, 2, 3), (Rect{2, 3, 6, 14}));
    // A negative inset grows the rectangle on every side.
    EXPECT_EQ(RectMath::insetBy({0, 0, 10, 20}, -1, -1), (Rect{-1, -1, 12, 22}));
    // grownBy takes left, top, right and bottom in that order: 10 - 1 = 9, 10 - 2 = 8, width 10 +
    // 1 + 3 = 14, height 10 + 2 + 4 = 16.
    EXPECT_EQ(RectMath::grownBy({10, 10, 10, 10}, 1, 2, 3, 4), (Rect{9, 8, 14, 16}));
}
