#include "Layout/BubbleShape.hpp"
#include "Layout/Clouds.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace plumet;

namespace {

const RGBColor darkText = ColorMath::parse("#2B2118");
const RGBColor whiteText{1, 1, 1};

} // namespace

TEST(BubbleShape, StyleTextsAndEquality) {
    EXPECT_EQ(toString(BubbleShape::Style::cloud), "cloud");
    EXPECT_EQ(toString(BubbleShape::Style::plate), "plate");
    EXPECT_EQ(fromString<BubbleShape::Style>("plate"), BubbleShape::Style::plate);
    EXPECT_EQ(fromString<BubbleShape::Style>("cloud"), BubbleShape::Style::cloud);
    EXPECT_EQ(fromString<BubbleShape::Style>("Cloud"), std::nullopt);
    EXPECT_EQ(fromString<BubbleShape::Style>(""), std::nullopt);

    BubbleShape a{{10, 20, 30, 40}, {0.9f, 0.9f, 0.8f}, 6, BubbleShape::Style::cloud, 7};
    BubbleShape b = a;
    EXPECT_EQ(a, b);
    b.feather = 7;
    EXPECT_NE(a, b);
    b = a;
    b.style = BubbleShape::Style::plate;
    EXPECT_NE(a, b);
}

TEST(Clouds, SeedIsFnv1aFromTheSystemsOwnStartingValue) {
    EXPECT_EQ(Clouds::seed(""), 0x14650FB0739D0383ULL);
    // One byte: xor into the starting value, then multiply.
    EXPECT_EQ(Clouds::seed("a"), (0x14650FB0739D0383ULL ^ 0x61ULL) * 0x100000001B3ULL);
    // Not the customary FNV-1a offset basis: the customary hash of "a" differs.
    EXPECT_NE(Clouds::seed("a"), 0xAF63DC4C8601EC8CULL);
    EXPECT_EQ(Clouds::seed("b1"), Clouds::seed("b1"));
    EXPECT_NE(Clouds::seed("b1"), Clouds::seed("b2"));
    // Bytes, not characters: a two-byte character hashes both bytes.
    EXPECT_EQ(
        Clouds::seed("\xC3\xA9"),
        ((((0x14650FB0739D0383ULL ^ 0xC3ULL) * 0x100000001B3ULL) ^ 0xA9ULL) * 0x100000001B3ULL));
}

TEST(Clouds, ColourIsDesaturatedAndLightenedUntilTheTextReads) {
    struct Case {
        const char *name;
        RGBColor behind;
        RGBColor text;
        RGBColor expected;
    };
    const Case cases[] = {
        // Black: nine steps; the ninth (t = 0.95) is the first light enough.
        {"black picture, dark text", {0, 0, 0}, darkText, {0.95f, 0.95f, 0.95f}},
        // Mid grey 0.5: t = 0.85 gives 0.925, luminance 0.84 ≥ 0.8.
        {"grey picture, dark text", {0.5f, 0.5f, 0.5f}, darkText, {0.925f, 0.925f, 0.925f}},
        // Pale pink: mean 0.8667, desaturated to (0.94, 0.83, 0.83); the first
        // step (t = 0.55) is already light and reads well.
        {"pale pink, dark text", {1.0f, 0.8f, 0.8f}, darkText, {0.973f, 0.9235f, 0.9235f}},
        // White text never reaches contrast 7 on a light colour: all nine
        // steps are tried and the last one (t = 0.95) stays short of white.
        {"grey picture, white text", {0.5f, 0.5f, 0.5f}, whiteText, {0.975f, 0.975f, 0.975f}},
        // A not-a-number from the picture counts as white (a white page
        // gives a white cloud at the first step).
        {"not a number", {std::nanf(""), 1, 1}, darkText, {1, 1, 1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RGBColor got = Clouds::color(c.behind, c.text);
        EXPECT_NEAR(got.r, c.expected.r, 1e-4);
        EXPECT_NEAR(got.g, c.expected.g, 1e-4);
        EXPECT_NEAR(got.b, c.expected.b, 1e-4);
    }
}

TEST(Clouds, ColourStopsAtTheFirstStepThatIsLightAndReadable) {
    // For every grey, the chosen colour is light and readable with dark text,
    // and the step before it (0.05 less of white) was not.
    for (float grey = 0.0f; grey <= 1.0f; grey += 0.125f) {
        SCOPED_TRACE(grey);
        RGBColor got = Clouds::color({grey, grey, grey}, darkText);
        float lum = ColorMath::relativeLuminance(got.r, got.g, got.b);
        float textLum = ColorMath::relativeLuminance(darkText.r, darkText.g, darkText.b);
        EXPECT_GE(lum, 0.8f);
        EXPECT_GE(ColorMath::contrast(lum, textLum), 7.0f);
        float t = (got.r - grey) / (1 - grey);
        if (grey < 1 && t > 0.56f) {
            float before = grey + (1 - grey) * (t - 0.05f);
            EXPECT_LT(ColorMath::relativeLuminance(before, before, before), 0.8f);
        }
    }
}

TEST(Clouds, TrialWidthsAndCandidateGrid) {
    EXPECT_DOUBLE_EQ(Clouds::trialWidth(300, 120, 0), 300);
    EXPECT_DOUBLE_EQ(Clouds::trialWidth(300, 120, 9), 120);
    EXPECT_DOUBLE_EQ(Clouds::trialWidth(300, 120, 3), 240);

    Rect inner{10, 20, 200, 100};
    struct Case {
        int h, v;
        Rect expected;
    };
    const Case cases[] = {
        {0, 0, {10, 20, 100, 60}},   // top left
        {10, 8, {110, 60, 100, 60}}, // bottom right
        {5, 4, {60, 40, 100, 60}},   // centred
    };
    for (const auto &c : cases)
        EXPECT_EQ(Clouds::candidateCore(inner, 100, 60, c.h, c.v), c.expected);
}

TEST(Clouds, ScoreWeighsSubjectOverlapDistanceAndHeight) {
    Rect region{0, 0, 300, 400};
    Rect inner{5, 5, 290, 390};
    Rect centred{100, 150, 100, 100}; // same centre as the region
    double base = Clouds::score(0, false, centred, region, inner);
    EXPECT_DOUBLE_EQ(base, 0.05 * 100 / 390);
    EXPECT_DOUBLE_EQ(Clouds::score(0.5, false, centred, region, inner), base + 3);
    EXPECT_DOUBLE_EQ(Clouds::score(0, true, centred, region, inner), base + 4);

    Rect corner{0, 0, 60, 80}; // centre (30, 40), 200 from (150, 200); diagonal 500
    EXPECT_DOUBLE_EQ(Clouds::score(0, false, corner, region, inner),
                     0.35 * 200 / 500 + 0.05 * 80 / 390);

    // A subject weight that is not a number counts as full subject: the
    // distance still tells the candidates apart.
    EXPECT_DOUBLE_EQ(Clouds::score(std::nan(""), false, centred, region, inner), base + 6);
    EXPECT_LT(Clouds::score(std::nan(""), false, centred, region, inner),
              Clouds::score(std::nan(""), false, corner, region, inner));
    // Any other not-a-number is the worst score: any real candidate beats it.
    Rect nanRegion{std::nan(""), 0, 300, 400};
    double bad = Clouds::score(0, false, centred, nanRegion, inner);
    EXPECT_EQ(bad, std::numeric_limits<double>::infinity());
    EXPECT_LT(Clouds::score(1, true, corner, region, inner), bad);
}
