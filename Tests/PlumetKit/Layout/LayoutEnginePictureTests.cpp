// The engine over pictures whose analyses are made up: each picture file's
// analysis is put in the book's analysis cache before the engine asks for it.

#include "Layout/LayoutEngine.hpp"

#include "Analysis/ImageAnalyzer.hpp"
#include "Layout/RectMath.hpp"
#include "LayoutFixtures.hpp"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>

using namespace plumet;
using namespace plumet::testing;
namespace fs = std::filesystem;

namespace {

class PictureBook : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "layout-pictures-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(pattern.data()));
        root = pattern;
        fs::create_directories(root / "images");
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    // A picture file under `name` whose analysis is `analysis`.
    void addPicture(const std::string &name, const ImageAnalysis &analysis) {
        std::string bytes = "made-up picture " + name;
        std::ofstream(root / "images" / name, std::ios::binary) << bytes;
        std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
        fs::path cache = root / ".cache" / "analysis" / (ImageAnalyzer::cacheKey(data) + ".plist");
        ImageAnalyzer::writeCache(analysis, cache);
    }

    static Page page(std::string image, std::vector<TextBlock> blocks = {}) {
        Page p;
        p.id = "p01";
        p.image = "images/" + image;
        p.blocks = std::move(blocks);
        return p;
    }

    fs::path root;
    Book book = squareBook();
};

} // namespace

TEST_F(PictureBook, PictureRectangleResolutionAndWordsOnThePage) {
    Picture picture({612, 612}); // 2000 pixels square: drawn at (-9, -9, 630, 630)
    auto word = [](std::string text, NRect box) { return ImageAnalysis::PictureWord{text, box}; };
    picture.analysis.words = {
        word("BLEED", {0.0, 0.5, 8.0 / 630, 0.05}), // x -9 … -1: wholly in the bleed
        word("EDGE", {0.0, 0.6, 10.0 / 630, 0.05}), // x -9 … 1: partly on the page
        word("MIDDLE", {0.4, 0.4, 0.2, 0.1}),
        word("BOTTOM", {0.3, 1 - 8.0 / 630, 0.2, 8.0 / 630}), // in the bottom bleed
    };
    addPicture("p.png", picture.analysis);
    LayoutEngine engine(book, root);
    PageLayout layout = engine.layout(page("p.png"), "en");
    ASSERT_TRUE(layout.imageRect);
    EXPECT_EQ(*layout.imageRect, (Rect{-9, -9, 630, 630}));
    ASSERT_TRUE(layout.ppi);
    EXPECT_NEAR(*layout.ppi, 2000 / 8.75, 1e-9);
    EXPECT_EQ(layout.pictureWords, (std::vector<std::string>{"EDGE", "MIDDLE"}));
}

TEST_F(PictureBook, WordsOnTheOtherHalfOfASpreadAreDropped) {
    Picture picture({1224, 612}); // a two-page picture, 2:1
    picture.analysis.words = {{"LEFT", {0.2, 0.5, 0.1, 0.05}}, {"RIGHT", {0.7, 0.5, 0.1, 0.05}}};
    addPicture("spread.png", picture.analysis);
    LayoutEngine engine(book, root);
    Page left = page("spread.png");
    left.spread = SpreadSide::left;
    Page right = page("spread.png");
    right.spread = SpreadSide::right;
    EXPECT_EQ(engine.layout(left, "en").pictureWords, std::vector<std::string>{"LEFT"});
    EXPECT_EQ(engine.layout(right, "en").pictureWords, std::vector<std::string>{"RIGHT"});
    EXPECT_EQ(engine.imageRect(left, "en"), (Rect{-18, -9, 1260, 630}));
}

TEST_F(PictureBook, LightSkyCarriesTheTextAndABusyGroundGetsACloud) {
    // A light, calm sky over the upper half; a busy meadow with a subject in
    // its left part below.
    Picture picture({612, 612});
    picture.paint({0, 306, 612, 306}, busyMid).paint({0, 306, 200, 306}, face);
    addPicture("sky.png", picture.analysis);
    LayoutEngine engine(book, root);
    NRect top{0.07, 0.06, 0.86, 0.30};
    NRect bottom{0.07, 0.63, 0.86, 0.31};
    Page p = page("sky.png", {block("sky", Fit::automatic, top, storyText),
                              block("ground", Fit::automatic, bottom, shortText)});
    PageLayout layout = engine.layout(p, "en");
    ASSERT_EQ(layout.blocks.size(), 2u);

    const BlockLayout &sky = layout.blocks[0];
    EXPECT_TRUE(sky.usesPictureShape);
    EXPECT_FALSE(sky.bubble);
    EXPECT_FALSE(sky.overflow);
    EXPECT_LT(sky.busyBehind, 0.01f);

    const BlockLayout &ground = layout.blocks[1];
    EXPECT_FALSE(ground.usesPictureShape);
    ASSERT_TRUE(ground.bubble);
    EXPECT_EQ(ground.bubble->style, BubbleShape::Style::cloud);
    // Off the subject on the left, the colour taken from the meadow:
    // greener than it is red or blue, and light.
    EXPECT_GT(ground.bubble->core.x, 200);
    EXPECT_LT(ground.subjectOverlap, 0.05);
    EXPECT_GT(ground.bubble->color.g, ground.bubble->color.r);
    EXPECT_GT(ground.bubble->color.g, ground.bubble->color.b);
    EXPECT_GE(ColorMath::relativeLuminance(ground.bubble->color.r, ground.bubble->color.g,
                                           ground.bubble->color.b),
              0.8f);
    EXPECT_EQ(ground.busyBehind, 0.0f);
    EXPECT_GE(ground.worstContrast, 7.0f);
}

TEST_F(PictureBook, ADarkPictureWithoutLightAreaHasNoTextPlace) {
    Picture picture({612, 612});
    picture.fill(darkCalm);
    addPicture("night.png", picture.analysis);
    LayoutEngine engine(book, root);
    EXPECT_FALSE(engine.detectTextArea(page("night.png"), "en"));

    // A light patch in the upper right, big enough to count.
    picture.paint({330, 40, 240, 200}, white);
    addPicture("dusk.png", picture.analysis);
    auto area = engine.detectTextArea(page("dusk.png"), "en");
    ASSERT_TRUE(area);
    // The picture is drawn at (-9, -9, 630, 630): scaled by 630 / 612.
    auto onPage = [](double x) { return (-9 + x * 630 / 612) / 612; };
    EXPECT_NEAR(area->x, onPage(330), 0.01);
    EXPECT_NEAR(area->y, onPage(40), 0.01);
    EXPECT_NEAR(area->w, 240.0 * 630 / 612 / 612, 0.02);
    EXPECT_NEAR(area->h, 200.0 * 630 / 612 / 612, 0.02);
}

// A raster follows from the picture's content and the side of a spread: a
// picture copied in as a second file shares the first one's (and its
// analysis), while another picture, however alike its analysis, or the other
// side of a spread gets its own.
TEST_F(PictureBook, CopiesOfAPictureShareOneRasterAndNothingElseDoes) {
    Picture sky({1224, 612});
    sky.paint({0, 306, 1224, 306}, busyMid);
    Picture night({1224, 612});
    night.fill(darkCalm);
    addPicture("sky.png", sky.analysis);
    addPicture("night.png", night.analysis);
    addPicture("sky-alike.png", sky.analysis);
    fs::copy_file(root / "images" / "sky.png", root / "images" / "sky-2.png");
    LayoutEngine engine(book, root);
    auto onSide = [&](const std::string &image, std::optional<SpreadSide> side) {
        Page p = page(image);
        p.spread = side;
        return &engine.raster(p, "en");
    };

    const PageRaster *skyLeft = onSide("sky.png", SpreadSide::left);
    EXPECT_EQ(onSide("sky-2.png", SpreadSide::left), skyLeft);
    EXPECT_EQ(engine.analysis(root / "images" / "sky-2.png"),
              engine.analysis(root / "images" / "sky.png"));
    for (const PageRaster *other :
         {onSide("sky.png", SpreadSide::right), onSide("sky.png", std::nullopt),
          onSide("night.png", SpreadSide::left), onSide("sky-alike.png", SpreadSide::left)})
        EXPECT_NE(other, skyLeft);
    Page left = page("sky-2.png");
    left.spread = SpreadSide::left;
    Page right = left;
    right.spread = SpreadSide::right;
    Page night2 = page("night.png");
    night2.spread = SpreadSide::left;
    for (const Page &p : {left, right, night2})
        EXPECT_EQ(
            engine.raster(p, "en"),
            PageRaster(engine.trim(), engine.analysis(root / *p.image), engine.imageRect(p, "en")));

    // Pages without an analysis are blank.
    EXPECT_EQ(*onSide("missing.png", SpreadSide::left),
              PageRaster(engine.trim(), nullptr, std::nullopt));
}
