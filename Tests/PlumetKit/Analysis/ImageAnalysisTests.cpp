#include "Analysis/ColorMath.hpp"
#include "Analysis/GridFilters.hpp"
#include "Analysis/ImageAnalyzer.hpp"

#include "Support/PictureFixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace plumet;
using namespace plumet::testing;

namespace {

std::optional<ImageAnalysis> analyse(const RGBAImage &picture) {
    return ImageAnalyzer::compute(ImageCodec::encodePNG(picture), false);
}

template <typename T> bool all(const std::vector<T> &values, T expected) {
    return std::all_of(values.begin(), values.end(), [&](T v) { return v == expected; });
}
template <typename T> bool all(const CellValues<T> &values, T expected) {
    return all(values.values(), expected);
}

} // namespace

TEST(ImageAnalysis, GridSizeFollowsTheUprightProportions) {
    struct Case {
        int width, height, cols, rows;
    };
    const Case cases[] = {
        {2048, 1536, 256, 192}, {1536, 2048, 192, 256}, {4000, 100, 256, 8},
        {100, 4000, 8, 256},    {777, 777, 256, 256},   {1134, 567, 256, 128},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        EXPECT_EQ(ImageAnalyzer::gridSize(c.width, c.height), std::make_pair(c.cols, c.rows));
    }
}

TEST(ImageAnalysis, UniformPictures) {
    // sRGB 204 is the grey of luminance 0.6 (within a byte).
    struct Case {
        const char *name;
        std::uint32_t pixel;
        float lum;
        std::uint8_t light;
    };
    const Case cases[] = {
        {"white", opaqueWhite, 1.0f, 1},
        {"red", opaqueRed, 0.2126f, 0},
        {"pale grey", 0xFFCCCCCC, ColorMath::relativeLuminance(0.8f, 0.8f, 0.8f), 1},
        {"transparent", 0x00000000, 0.0f, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto a = analyse(solidImage(96, 64, c.pixel));
        ASSERT_TRUE(a);
        EXPECT_EQ(a->cols, 256);
        EXPECT_EQ(a->rows, 170);
        EXPECT_EQ(a->pixelWidth, 96);
        EXPECT_EQ(a->pixelHeight, 64);
        ASSERT_TRUE(a->isConsistent());
        for (float lum : a->lum.values())
            ASSERT_NEAR(lum, c.lum, 1e-5f);
        // Sums of equal single-precision values leave a rounding trace at most.
        std::vector<float> busy = a->busy.values();
        EXPECT_LT(*std::max_element(busy.begin(), busy.end()), 1e-3f);
        EXPECT_TRUE(all(a->light, c.light));
        EXPECT_TRUE(all(a->subject, 0.0f)) << "a flat picture has nothing that stands out";
    }
    EXPECT_NEAR(ColorMath::relativeLuminance(0.8f, 0.8f, 0.8f), 0.6f, 0.01f);
    auto white = analyse(solidImage(8, 8, opaqueWhite));
    EXPECT_TRUE(all(white->r, 1.0f) && all(white->g, 1.0f) && all(white->b, 1.0f));
}

TEST(ImageAnalysis, RotatedPhotosUseTheirUprightSize) {
    // Stored 200 × 100, red left and blue right, tagged "rotate 90° clockwise":
    // upright it is 100 × 200 with red on top.
    auto jpeg = withJPEGOrientation(ImageCodec::encodeJPEG(redLeftBlueRight(200, 100)), 6);
    auto a = ImageAnalyzer::compute(jpeg, false);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->pixelWidth, 100);
    EXPECT_EQ(a->pixelHeight, 200);
    EXPECT_EQ(a->cols, 128);
    EXPECT_EQ(a->rows, 256);
    EXPECT_GT(a->r[a->idx(64, 10)], 0.9f);
    EXPECT_GT(a->b[a->idx(64, 245)], 0.9f);
}

TEST(ImageAnalysis, BytesThatAreNoPictureGiveNothing) {
    const std::string text = "Once upon a time there was no picture.";
    EXPECT_FALSE(
        ImageAnalyzer::compute({reinterpret_cast<const std::uint8_t *>(text.data()), text.size()}));
    auto png = ImageCodec::encodePNG(solidImage(4, 4, opaqueWhite));
    std::fill(png.begin() + 20, png.begin() + 24, 0); // IHDR height 0
    EXPECT_FALSE(ImageAnalyzer::compute(png));
    EXPECT_FALSE(ImageAnalyzer::compute({}));
}

TEST(ImageAnalysis, LightMaskOpeningAndClosing) {
    const int cols = 12, rows = 12;
    auto at = [&](int c, int r) { return std::size_t(r) * cols + c; };
    // Dark picture with an isolated light cell, a one-wide and a two-wide strip.
    std::vector<std::uint8_t> dark(cols * rows, 0);
    dark[at(2, 2)] = 1;
    for (int r = 0; r < rows; ++r) {
        dark[at(6, r)] = 1;
        dark[at(9, r)] = dark[at(10, r)] = 1;
    }
    EXPECT_TRUE(all(GridFilters::openThenClose(dark, cols, rows), std::uint8_t(0)));

    // Light picture with one dark cell inside and one at the corner.
    std::vector<std::uint8_t> lightArea(cols * rows, 1);
    lightArea[at(5, 5)] = 0;
    EXPECT_TRUE(all(GridFilters::openThenClose(lightArea, cols, rows), std::uint8_t(1)));
    std::vector<std::uint8_t> full(cols * rows, 1);
    EXPECT_TRUE(all(GridFilters::openThenClose(full, cols, rows), std::uint8_t(1)));

    // A three-wide light block survives whole.
    std::vector<std::uint8_t> block(cols * rows, 0);
    for (int r = 3; r < 8; ++r)
        for (int c = 3; c < 6; ++c)
            block[at(c, r)] = 1;
    EXPECT_EQ(GridFilters::openThenClose(block, cols, rows), block);

    // Windows are cut at the edges: a light edge column next to dark is not
    // eroded by imaginary cells outside the grid.
    std::vector<std::uint8_t> edge(cols * rows, 0);
    for (int r = 0; r < rows; ++r)
        edge[at(0, r)] = edge[at(1, r)] = 1;
    EXPECT_EQ(GridFilters::erode(edge, cols, rows)[at(0, 5)], 1);
    EXPECT_EQ(GridFilters::erode(edge, cols, rows)[at(1, 5)], 0);
}

TEST(ImageAnalysis, BusynessIsTheLocalSpreadOfLuminance) {
    const int cols = 10, rows = 6;
    std::vector<float> flat(cols * rows, 0.7f);
    auto flatBusy = GridFilters::localStdDev(flat, cols, rows, 2);
    EXPECT_LT(*std::max_element(flatBusy.begin(), flatBusy.end()), 1e-3f);
    // Left half 0, right half 1: far from the edge nothing varies; at the
    // edge a 5 × 5 window holds both.
    std::vector<float> step(cols * rows, 0.0f);
    for (int r = 0; r < rows; ++r)
        for (int c = 5; c < cols; ++c)
            step[std::size_t(r) * cols + c] = 1.0f;
    auto busy = GridFilters::localStdDev(step, cols, rows, 2);
    EXPECT_EQ(busy[std::size_t(3) * cols + 0], 0.0f);
    EXPECT_EQ(busy[std::size_t(3) * cols + 9], 0.0f);
    // Column 4 in an inner row sees columns 2..6: 2 of 5 columns are 1.
    EXPECT_NEAR(busy[std::size_t(3) * cols + 4], std::sqrt(0.4f * 0.6f), 1e-6f);
}

TEST(ImageAnalysis, WordScript) {
    struct Case {
        const char *text;
        const char *script;
    };
    const Case cases[] = {
        {"Молоко", "Cyrillic"},      {"Une petite graine", "Latin"},
        {"Hello wоrld", "Cyrillic"}, // о is U+043E
        {"Ӿ", "Cyrillic"},           {"Ԁ", "Latin"},
        {"Ελλάδα", "Latin"},
    };
    for (const auto &c : cases)
        EXPECT_EQ((ImageAnalysis::PictureWord{c.text, {}}.script()), c.script) << c.text;
}
