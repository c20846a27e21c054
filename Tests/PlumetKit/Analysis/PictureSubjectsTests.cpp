#include "Analysis/ImageAnalyzer.hpp"

#include "Platform/Vision/TextRecognizer.hpp"
#include "Support/PictureFixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace plumet;
using namespace plumet::testing;
using Vision::RecognizedLine;

namespace {

GrayImage floatMap(int width, int height, float value) {
    GrayImage map = GrayImage::floats(width, height);
    std::fill(map.f32.begin(), map.f32.end(), value);
    return map;
}

std::vector<float> raised(const std::optional<GrayImage> &mask,
                          const std::optional<GrayImage> &heat, int cols, int rows) {
    std::vector<float> subject(std::size_t(cols) * rows, 0.0f);
    ImageAnalyzer::raiseSubjects(mask, heat, cols, rows, subject);
    return subject;
}

RecognizedLine line(const char *text, float confidence, double x, double y = 0.1, double w = 0.2,
                    double h = 0.05) {
    return {text, confidence, x, y, w, h};
}

} // namespace

TEST(PictureSubjects, SaliencyWeighsAtMostAFractionAndForegroundCountsWhole) {
    for (float v : {0.5f, 1.0f, 3.0f}) {
        auto subject = raised(std::nullopt, floatMap(64, 32, v), 16, 8);
        for (float s : subject)
            ASSERT_FLOAT_EQ(s, 0.45f * std::min(v, 1.0f)) << v;
    }
    // Mask exactly 0.5 is no foreground; 0.51 is.
    EXPECT_EQ(raised(floatMap(32, 32, 0.5f), std::nullopt, 8, 8), std::vector<float>(64, 0.0f));
    EXPECT_EQ(raised(floatMap(32, 32, 0.51f), std::nullopt, 8, 8), std::vector<float>(64, 1.0f));
    // A foreground cell stays 1 whatever the saliency.
    EXPECT_EQ(raised(floatMap(32, 32, 1.0f), floatMap(32, 32, 0.2f), 8, 8),
              std::vector<float>(64, 1.0f));
    // Byte masks read as byte ÷ 255.
    GrayImage bytes = GrayImage::bytes(8, 8);
    std::fill(bytes.u8.begin(), bytes.u8.end(), std::uint8_t(128));
    EXPECT_EQ(raised(bytes, std::nullopt, 4, 4), std::vector<float>(16, 1.0f));
    std::fill(bytes.u8.begin(), bytes.u8.end(), std::uint8_t(127));
    EXPECT_EQ(raised(bytes, std::nullopt, 4, 4), std::vector<float>(16, 0.0f));
}

TEST(PictureSubjects, NonFiniteMapValuesNeverReachTheGrid) {
    for (float bad :
         {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
          -std::numeric_limits<float>::infinity()}) {
        auto subject = raised(floatMap(16, 16, bad), floatMap(16, 16, bad), 4, 4);
        for (float s : subject)
            ASSERT_EQ(s, 0.0f);
    }
}

TEST(PictureSubjects, SamplingTakesTheLargestOfAFewPixelsPerCell) {
    // A grid finer than the map: 256 columns over 64 pixels, so four
    // neighbouring cells share each pixel column.
    GrayImage map = GrayImage::floats(64, 4);
    for (int y = 0; y < 4; ++y)
        map.f32[std::size_t(y) * 64 + 10] = 0.8f;
    std::vector<float> cells(256 * 4, -1.0f);
    ImageAnalyzer::sample(map, 256, 4, [&](int i, float v) { cells[std::size_t(i)] = v; });
    for (int c = 0; c < 256; ++c)
        EXPECT_EQ(cells[std::size_t(c)], (c / 4 == 10) ? 0.8f : 0.0f) << c;

    // A 9 × 9 block per cell is sampled every third pixel from its start:
    // pixel (3, 3) counts, pixel (1, 1) does not.
    GrayImage coarse = GrayImage::floats(9, 9);
    coarse.f32[1 * 9 + 1] = 0.9f;
    float value = -1;
    int calls = 0;
    ImageAnalyzer::sample(coarse, 1, 1, [&](int, float v) { value = v, ++calls; });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(value, 0.0f);
    coarse.f32[3 * 9 + 3] = 0.7f;
    ImageAnalyzer::sample(coarse, 1, 1, [&](int, float v) { value = v; });
    EXPECT_EQ(value, 0.7f);

    // Cells come in row-major order; an empty buffer samples nothing.
    std::vector<int> order;
    ImageAnalyzer::sample(floatMap(6, 4, 0.1f), 3, 2, [&](int i, float) { order.push_back(i); });
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    ImageAnalyzer::sample(GrayImage{}, 3, 2, [&](int, float) { ADD_FAILURE(); });
}

TEST(PictureSubjects, WordRules) {
    struct Case {
        const char *name;
        RecognizedLine line;
        bool box;
        bool word;
    };
    const Case cases[] = {
        {"a word", line("  Une graine\n", 0.9f, 0.1), true, true},
        {"two letters", line("Oh", 0.9f, 0.1), true, false},
        {"four letters, two different", line("abAB", 0.9f, 0.1), true, false},
        {"digits only", line("1234 5678", 0.9f, 0.1), false, false},
        {"confidence 0.4", line("Molly", 0.4f, 0.1), true, false},
        {"confidence 0.29", line("Molly", 0.29f, 0.1), false, false},
        {"confidence exactly 0.5", line("Molly", 0.5f, 0.1), true, true},
        {"Cyrillic", line("МОЛОКО", 0.97f, 0.1), true, true},
        {"accented letters", line("été ça", 0.8f, 0.1), true, true},
        {"not finite", line("Molly", std::numeric_limits<float>::quiet_NaN(), 0.1), false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto found = ImageAnalyzer::acceptWords({{c.line}});
        EXPECT_EQ(found.boxes.size(), c.box ? 1u : 0u);
        ASSERT_EQ(found.words.size(), c.word ? 1u : 0u);
        if (c.word) {
            EXPECT_EQ(found.words[0].box, (NRect{c.line.x, c.line.y, c.line.w, c.line.h}));
            EXPECT_EQ(found.words[0].text.front(),
                      c.line.text[std::string_view(c.line.text).find_first_not_of(" ")]);
            EXPECT_NE(found.words[0].text.back(), '\n');
        }
    }
}

TEST(PictureSubjects, FirstPassWinsOverlapsAndEveryReadingGivesABox) {
    // The same lettering read in both passes: one word (the first pass's), two boxes.
    auto both =
        ImageAnalyzer::acceptWords({{line("Молоко", 0.9f, 0.1)}, {line("Moloko", 0.9f, 0.15)}});
    ASSERT_EQ(both.words.size(), 1u);
    EXPECT_EQ(both.words[0].text, "Молоко");
    EXPECT_EQ(both.boxes.size(), 2u);

    // Boxes that only touch do not overlap: x 0.125 to 0.375 and 0.375 to 0.625.
    auto touching = ImageAnalyzer::acceptWords(
        {{line("Graine", 0.9f, 0.125, 0.1, 0.25)}, {line("Petite", 0.9f, 0.375, 0.1, 0.25)}});
    EXPECT_EQ(touching.words.size(), 2u);

    // Within one pass too, a later overlapping reading loses.
    auto samePass =
        ImageAnalyzer::acceptWords({{line("Graine", 0.9f, 0.1), line("Graines", 0.9f, 0.2)}});
    ASSERT_EQ(samePass.words.size(), 1u);
    EXPECT_EQ(samePass.words[0].text, "Graine");
}

TEST(PictureSubjects, TextBoxesMarkTheirCellsAndOneMore) {
    const int cols = 20, rows = 10;
    std::vector<float> subject(cols * rows, 0.0f);
    // x 0.25 to 0.5 of 20 columns is columns 5 to 10; with the margin 4 to 10 inclusive.
    ImageAnalyzer::markTextBox({0.25, 0.3, 0.25, 0.2}, cols, rows, subject);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            EXPECT_EQ(subject[std::size_t(r) * cols + c],
                      (c >= 4 && c <= 10 && r >= 2 && r <= 5) ? 1.0f : 0.0f)
                << c << "," << r;

    // Cut at the grid's edges; boxes off the grid, empty or not finite mark nothing.
    std::vector<float> edge(cols * rows, 0.0f);
    ImageAnalyzer::markTextBox({-0.5, 0.9, 0.6, 0.5}, cols, rows, edge);
    // x from -0.5 to 0.1: columns up to 2 (cell 1 and the margin); y 0.9 on: rows 8 and 9.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            EXPECT_EQ(edge[std::size_t(r) * cols + c], (c <= 2 && r >= 8) ? 1.0f : 0.0f)
                << c << "," << r;
    std::vector<float> none(cols * rows, 0.0f);
    ImageAnalyzer::markTextBox({2.0, 0.1, 0.1, 0.1}, cols, rows, none);
    ImageAnalyzer::markTextBox({std::nan(""), 0.1, 0.1, 0.1}, cols, rows, none);
    ImageAnalyzer::markTextBox({0.1, 0.1, 0.0, 0.0}, cols, rows, none);
    // At (2, 1) in cells: columns 1 and 2, rows 0 and 1.
    EXPECT_EQ(std::count(none.begin(), none.end(), 1.0f), 2 * 2)
        << "an empty box still marks its margin";
    // A box of absurd size marks the grid from its start without overflowing.
    std::vector<float> huge(cols * rows, 0.0f);
    ImageAnalyzer::markTextBox({0.5, 0.5, 1e300, 1e300}, cols, rows, huge);
    EXPECT_EQ(std::count(huge.begin(), huge.end(), 1.0f), 11 * 6);
}

TEST(PictureSubjects, LegibilityTellsLetteringFromTexture) {
    // Dark strokes on white stand out; faint strokes on white, like grass, do not.
    auto strokes = [](std::uint32_t ink) {
        RGBAImage picture = solidImage(100, 40, opaqueWhite);
        for (int x = 10; x < 90; x += 6)
            for (int y = 10; y < 30; ++y)
                picture.pixels[std::size_t(y) * 100 + x] =
                    picture.pixels[std::size_t(y) * 100 + x + 1] = ink;
        return picture;
    };
    RecognizedLine whole = line("x", 1.0f, 0.0, 0.0, 1.0, 1.0);
    EXPECT_EQ(ImageAnalyzer::legibility(strokes(0xFF202020), whole), 1.0f);
    EXPECT_EQ(ImageAnalyzer::legibility(strokes(0xFFB4D2A0), whole), 0.0f);
    EXPECT_EQ(ImageAnalyzer::legibility(solidImage(10, 10, opaqueWhite), whole), 0.0f);
    EXPECT_EQ(ImageAnalyzer::legibility(strokes(0xFF202020), line("x", 1.0f, 2.0, 2.0, 1.0, 1.0)),
              0.0f);
}
