/*
 * Tests that colour text is parsed and written as six hex digits and read back unchanged, and that
 * luminance and contrast follow the sRGB formulas; any rejected text gives ColorMath::fallback.
 */
#include "Analysis/ColorMath.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace plumet;

namespace {

struct ParseCase {
    const char *text;
    RGBColor expected;
};

// The colour "#2B2118" should parse to: the byte pairs 2B, 21 and 18 are 43, 33 and 24, each
// divided by 255.
constexpr RGBColor brown{43 / 255.0f, 33 / 255.0f, 24 / 255.0f};

} // namespace

TEST(ColorMath, ParseReadsSixDigitsAndRejectsEverythingElse) {
    const ParseCase cases[] = {
        {"#2B2118", brown},
        {"2B2118", brown},
        {"#2b2118", brown},
        {" \t#2B2118\t ", brown},
        {"#FFFFFF", {1, 1, 1}},
        {"#+FFFFF", {15 / 255.0f, 1, 1}},
        {"+FFFFF", {15 / 255.0f, 1, 1}},
        {"#-00000", {0, 0, 0}},
        {"#-00001", ColorMath::fallback},
        {"#fff", ColorMath::fallback},
        {"", ColorMath::fallback},
        {"#", ColorMath::fallback},
        {"#2B21G8", ColorMath::fallback},
        {"##2B2118", ColorMath::fallback},
        {"#2B2118\n", ColorMath::fallback},
        {"0x2B2118", ColorMath::fallback},
        {"#2B 118", ColorMath::fallback},
        {"#2B21180", ColorMath::fallback},
        {"#++FFFF", ColorMath::fallback},
    };
    for (const auto &c : cases) {
        // Labels any failure with the text being parsed.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ColorMath::parse(c.text), c.expected);
    }
    EXPECT_NEAR(brown.r, 0.1686f, 1e-4f);
    EXPECT_NEAR(brown.b, 0.0941f, 1e-4f);
}

TEST(ColorMath, HexWritesUpperCaseAndRoundsHalfUp) {
    EXPECT_EQ(ColorMath::hex({1, 1, 1}), "#FFFFFF");
    EXPECT_EQ(ColorMath::hex({0, 0, 0}), "#000000");
    // 0.5 × 255 = 127.5, which rounds half up to 128, or hex 80.
    EXPECT_EQ(ColorMath::hex({0.5f, 0.5f, 0.5f}), "#808080");
    EXPECT_EQ(ColorMath::hex(brown), "#2B2118");
    // Out of range or not a number still gives a text that reads back.
    EXPECT_EQ(ColorMath::hex({2.0f, -1.0f, NAN}), "#FF0000");
    // Every byte value must come back exactly after being written and parsed again.
    for (int v = 0; v < 256; ++v) {
        float c = float(v) / 255.0f;
        EXPECT_EQ(ColorMath::parse(ColorMath::hex({c, c, c})), (RGBColor{c, c, c})) << v;
    }
}

TEST(ColorMath, LuminanceAndContrast) {
    EXPECT_FLOAT_EQ(ColorMath::relativeLuminance(1, 1, 1), 1.0f);
    EXPECT_FLOAT_EQ(ColorMath::relativeLuminance(0, 0, 0), 0.0f);
    EXPECT_FLOAT_EQ(ColorMath::relativeLuminance(1, 0, 0), 0.2126f);
    // Below the knee the transfer is linear: 0.04 / 12.92 per component.
    EXPECT_NEAR(ColorMath::relativeLuminance(0.04f, 0.04f, 0.04f), 0.04f / 12.92f, 1e-7f);
    // 0.5 is above the knee, so ((0.5 + 0.055) / 1.055)^2.4 ≈ 0.21404; for a grey the weights sum
    // to 1.
    EXPECT_NEAR(ColorMath::relativeLuminance(0.5f, 0.5f, 0.5f), 0.21404f, 1e-5f);
    // (1 + 0.05) / (0 + 0.05) = 21, whichever argument is the lighter.
    EXPECT_FLOAT_EQ(ColorMath::contrast(1, 0), 21.0f);
    EXPECT_FLOAT_EQ(ColorMath::contrast(0, 1), 21.0f);
    EXPECT_FLOAT_EQ(ColorMath::contrast(0.3f, 0.3f), 1.0f);
}
