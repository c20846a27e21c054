#include "Layout/LayoutEngine.hpp"

#include "Layout/Clouds.hpp"
#include "Layout/LightArea.hpp"
#include "Layout/Print.hpp"
#include "Layout/RectMath.hpp"
#include "Layout/TextUnits.hpp"
#include "LayoutFixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace plumet;
using namespace plumet::testing;

namespace {

float textLum() {
    RGBColor c = ColorMath::parse("#2B2118");
    return ColorMath::relativeLuminance(c.r, c.g, c.b);
}

class BlockLayoutTest : public ::testing::Test {
  protected:
    Book book = squareBook();
    LayoutEngine engine{book, std::nullopt};
    Picture picture{{612, 612}};
};

} // namespace

TEST_F(BlockLayoutTest, BlankTextSetsNothingAndKeepsTheStartValues) {
    PageRaster raster = picture.raster();
    for (std::string text : {"", "  \n\n \t\n"}) {
        for (Fit fit : allFits) {
            SCOPED_TRACE(std::string(toString(fit)) + " '" + text + "'");
            BlockLayout b =
                engine.layoutBlock(block("b1", fit, {0.1, 0.1, 0.8, 0.3}), text, 18, raster, {});
            EXPECT_EQ(b.blockID, "b1");
            EXPECT_EQ(b.fit, fit);
            EXPECT_TRUE(b.lines.empty());
            EXPECT_FALSE(b.bubble);
            EXPECT_EQ(b.fittedText, text);
            EXPECT_EQ(b.overflowText, "");
            EXPECT_FALSE(b.overflow);
            EXPECT_EQ(b.textBounds, Rect{});
            EXPECT_EQ(b.worstContrast, 21.0f);
            EXPECT_EQ(b.busyBehind, 0.0f);
            EXPECT_EQ(b.fill, 0.0);
        }
    }
}

TEST_F(BlockLayoutTest, ZonesTooSmallOrOutsideTheSafeAreaOverflowEverything) {
    // An 8 in square page (576 points) makes the fractions exact.
    Book exact = squareBook();
    exact.trim = TrimSize::named("square-8.5");
    exact.trim.width = 8;
    exact.trim.height = 8;
    LayoutEngine e(exact, std::nullopt);
    PageRaster raster = Picture({576, 576}).raster();
    struct Case {
        const char *name;
        NRect zone;
        Rect region;
    };
    const Case cases[] = {
        // Wholly in the left margin (27 points = 0.046875 of 576).
        {"in the margin", {0.0, 0.2, 0.04, 0.5}, {0, 115.2, 23.04, 288}},
        // 72 points wide = 3 × 24 exactly: the width must be greater.
        {"three sizes wide", {0.25, 0.25, 0.125, 0.5}, {144, 144, 72, 288}},
        // 36 points high = 1.5 × 24 exactly.
        {"one and a half sizes high", {0.25, 0.25, 0.5, 0.0625}, {144, 144, 288, 36}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        BlockLayout b =
            e.layoutBlock(block("b", Fit::automatic, c.zone), storyText, 24, raster, {});
        EXPECT_TRUE(b.overflow);
        EXPECT_EQ(b.overflowText, storyText);
        EXPECT_EQ(b.fittedText, "");
        EXPECT_TRUE(b.lines.empty());
        EXPECT_FALSE(b.bubble);
        EXPECT_EQ(b.worstContrast, 21.0f);
        EXPECT_NEAR(b.region.x, c.region.x, 1e-9);
        EXPECT_NEAR(b.region.y, c.region.y, 1e-9);
        EXPECT_NEAR(b.region.width, c.region.width, 1e-9);
        EXPECT_NEAR(b.region.height, c.region.height, 1e-9);
    }
    // A text size that is not a number sets nothing either.
    BlockLayout b = e.layoutBlock(block("b", Fit::box, {0.1, 0.1, 0.8, 0.8}), storyText,
                                  std::nan(""), raster, {});
    EXPECT_TRUE(b.overflow);
    EXPECT_TRUE(b.lines.empty());
}

TEST_F(BlockLayoutTest, PaddingHasAFloorOfNearlyHalfTheSize) {
    book.style.padding = 0.1;
    EXPECT_DOUBLE_EQ(LayoutEngine(book, std::nullopt).padding(20), 9);
    book.style.padding = 0.25;
    EXPECT_DOUBLE_EQ(LayoutEngine(book, std::nullopt).padding(20), 18);
    // A padding that is not a number falls back on the floor.
    book.style.padding = std::nan("");
    EXPECT_DOUBLE_EQ(LayoutEngine(book, std::nullopt).padding(20), 9);
}

TEST_F(BlockLayoutTest, AutoOnAWhitePageSetsTheTextOntoThePageCentredInTheZone) {
    PageRaster raster = picture.raster();
    NRect zone{0.1, 0.5, 0.8, 0.4};
    BlockLayout b = engine.layoutBlock(block("b", Fit::automatic, zone), storyText, 18, raster, {});
    EXPECT_TRUE(b.usesPictureShape);
    EXPECT_FALSE(b.bubble);
    EXPECT_FALSE(b.overflow);
    EXPECT_EQ(b.fittedText, storyText);
    ASSERT_GE(b.lines.size(), 2u);
    EXPECT_FALSE(b.shapeRows.empty());
    Rect z = zone.cgRect({612, 612});
    // Centred lines, the block moved to the middle of the area.
    for (const LaidLine &line : b.lines)
        EXPECT_NEAR(line.x + line.width / 2, z.x + z.width / 2, 3.1);
    Rect u = unionOfLines(b.lines);
    EXPECT_NEAR(u.y + u.height / 2, z.y + z.height / 2, 6.2);
    EXPECT_TRUE(inside(u, z));
    EXPECT_EQ(b.textBounds, u);
    // The region keeps its sides and takes the rows of the light area; the
    // fill is the text's share of the area's height for text.
    double pad = engine.padding(18);
    EXPECT_DOUBLE_EQ(b.region.x, z.x);
    EXPECT_DOUBLE_EQ(b.region.width, z.width);
    EXPECT_NEAR(b.region.y, std::floor(z.y / 3.06) * 3.06, 1e-9);
    EXPECT_NEAR(b.fill, u.height / (b.region.height - 2 * pad), 1e-12);
    EXPECT_LT(b.fill, 1);
    EXPECT_GT(b.maxLineChars, 10);
    // Dark text on white, nothing rough behind it.
    EXPECT_NEAR(b.worstContrast, ColorMath::contrast(textLum(), 1), 1e-4);
    EXPECT_EQ(b.busyBehind, 0.0f);
}

TEST_F(BlockLayoutTest, BubbleNeverUsesThePicturesLightArea) {
    PageRaster raster = picture.raster();
    BlockLayout b = engine.layoutBlock(block("b", Fit::bubble, {0.1, 0.1, 0.8, 0.8}), shortText, 18,
                                       raster, {});
    EXPECT_FALSE(b.usesPictureShape);
    ASSERT_TRUE(b.bubble);
    EXPECT_EQ(b.bubble->style, BubbleShape::Style::cloud);
}

TEST_F(BlockLayoutTest, ShortCloudIsCentredAtTheWidestTrialWidth) {
    PageRaster raster = picture.raster();
    NRect zone{0.1, 0.1, 0.8, 0.8};
    Rect region = zone.cgRect({612, 612});
    BlockLayout b = engine.layoutBlock(block("b", Fit::bubble, zone), shortText, 18, raster, {});
    ASSERT_TRUE(b.bubble);
    const Rect &core = b.bubble->core;
    EXPECT_NEAR(core.x + core.width / 2, region.x + region.width / 2, 1e-6);
    EXPECT_NEAR(core.y + core.height / 2, region.y + region.height / 2, 1e-6);
    ASSERT_EQ(b.lines.size(), 1u); // a short text on one line at the widest width
    double pad = engine.padding(18);
    double feather = std::max(0.8 * pad, 6.0);
    EXPECT_DOUBLE_EQ(b.bubble->feather, feather);
    EXPECT_NEAR(core.width, b.lines[0].width + 2 * pad, 1e-9);
    double innerHeight = region.height - feather;
    EXPECT_NEAR(b.fill, core.height / innerHeight, 1e-12);
    EXPECT_TRUE(inside(unionOfLines(b.lines), core));
    EXPECT_EQ(b.bubble->seed, Clouds::seed("b"));
    EXPECT_EQ(b.subjectOverlap, 0);
    EXPECT_EQ(b.fittedText, shortText);
    // Text on a cloud: the contrast with the cloud's colour, nothing rough.
    const RGBColor &c = b.bubble->color;
    EXPECT_NEAR(b.worstContrast,
                ColorMath::contrast(textLum(), ColorMath::relativeLuminance(c.r, c.g, c.b)), 1e-5);
    EXPECT_EQ(b.busyBehind, 0.0f);
}

TEST_F(BlockLayoutTest, CloudKeepsOffTheSubjectAndEarlierBlocks) {
    // A face on the left half of the page.
    picture.paint({0, 0, 306, 612}, face);
    PageRaster raster = picture.raster();
    NRect zone{0.1, 0.1, 0.8, 0.8};
    BlockLayout b = engine.layoutBlock(block("b", Fit::bubble, zone), shortText, 18, raster, {});
    ASSERT_TRUE(b.bubble);
    EXPECT_GT(b.bubble->core.x, 306);
    EXPECT_EQ(b.subjectOverlap, 0);

    // An earlier cloud in the upper half of a white page.
    PageRaster white = Picture({612, 612}).raster();
    Rect earlier{61.2, 61.2, 489.6, 244.8};
    BlockLayout second =
        engine.layoutBlock(block("c", Fit::bubble, zone), shortText, 18, white, {earlier});
    ASSERT_TRUE(second.bubble);
    EXPECT_FALSE(RectMath::intersects(second.bubble->core, earlier));
}

TEST_F(BlockLayoutTest, CloudSearchIsNotFrozenByADamagedPicture) {
    // Subject weights that are not numbers everywhere: the distance still
    // decides, so the cloud is centred rather than left at the first
    // candidate in the top left corner.
    Cell damaged = white;
    damaged.subject = std::nanf("");
    picture.fill(damaged);
    PageRaster raster = picture.raster();
    NRect zone{0.1, 0.1, 0.8, 0.8};
    Rect region = zone.cgRect({612, 612});
    BlockLayout b = engine.layoutBlock(block("b", Fit::bubble, zone), shortText, 18, raster, {});
    ASSERT_TRUE(b.bubble);
    EXPECT_NEAR(b.bubble->core.x + b.bubble->core.width / 2, region.x + region.width / 2, 1e-6);
    EXPECT_NEAR(b.bubble->core.y + b.bubble->core.height / 2, region.y + region.height / 2, 1e-6);
}

TEST_F(BlockLayoutTest, CloudTooNarrowOrTooSmallForTheText) {
    PageRaster raster = picture.raster();
    // 60 points wide at size 18: the inner width less twice the padding is
    // below 3 sizes: all overflow, no cloud.
    BlockLayout narrow = engine.layoutBlock(block("b", Fit::bubble, {0.3, 0.3, 0.1, 0.3}),
                                            storyText, 18, raster, {});
    EXPECT_TRUE(narrow.overflow);
    EXPECT_EQ(narrow.overflowText, storyText);
    EXPECT_TRUE(narrow.lines.empty());
    EXPECT_FALSE(narrow.bubble);

    // A long text in a low region fits at no trial width: set from the inner
    // top, overflowing, with a cloud around what was set.
    std::string longText = storyText + " " + storyText + " " + storyText;
    NRect zone{0.1, 0.1, 0.8, 0.15};
    BlockLayout low = engine.layoutBlock(block("b", Fit::bubble, zone), longText, 18, raster, {});
    EXPECT_TRUE(low.overflow);
    ASSERT_FALSE(low.lines.empty());
    ASSERT_TRUE(low.bubble);
    EXPECT_EQ(low.subjectOverlap, 0);
    EXPECT_FALSE(low.overflowText.empty());
    // The text is cut at a sentence: the overflow starts a new paragraph.
    std::string joined = low.fittedText + "\n\n" + low.overflowText;
    EXPECT_EQ(TextUnits::join(TextUnits::parse(joined)), joined);
    for (std::size_t at; (at = joined.find("\n\n")) != std::string::npos;)
        joined.replace(at, 2, 1, ' ');
    EXPECT_EQ(joined, longText);
    Rect region = zone.cgRect({612, 612});
    double pad = engine.padding(18);
    double feather = std::max(0.8 * pad, 6.0);
    EXPECT_NEAR(low.lines.front().baseline - low.lines.front().ascent, region.y + feather / 2 + pad,
                18 * 1.32);
    Rect u = unionOfLines(low.lines);
    EXPECT_NEAR(low.bubble->core.x, u.x - pad, 1e-9);
    EXPECT_NEAR(low.bubble->core.width, u.width + 2 * pad, 1e-9);
    EXPECT_DOUBLE_EQ(low.bubble->feather, feather);
}

TEST_F(BlockLayoutTest, BoxGetsAPlateOnlyWhereTheBarePictureReadsBadly) {
    NRect zone{0.1, 0.6, 0.8, 0.3};
    struct Case {
        const char *name;
        Cell behind;
        bool plate;
    };
    const Case cases[] = {
        {"calm light picture", white, false},
        {"busy picture", busyMid, true},
        {"dark picture", darkCalm, true},
    };
    double pad = engine.padding(18);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PageRaster raster = Picture({612, 612}).fill(c.behind).raster();
        BlockLayout b = engine.layoutBlock(block("b", Fit::box, zone), shortText, 18, raster, {});
        ASSERT_FALSE(b.lines.empty());
        EXPECT_FALSE(b.usesPictureShape);
        EXPECT_EQ(b.bubble.has_value(), c.plate);
        if (!b.bubble) {
            EXPECT_GT(b.busyBehind, -1); // measured from the picture
            continue;
        }
        Rect u = unionOfLines(b.lines);
        EXPECT_EQ(b.bubble->style, BubbleShape::Style::plate);
        EXPECT_NEAR(b.bubble->core.x, u.x - 0.7 * pad, 1e-9);
        EXPECT_NEAR(b.bubble->core.y, u.y - 0.6 * pad, 1e-9);
        EXPECT_NEAR(b.bubble->core.width, u.width + 1.4 * pad, 1e-9);
        EXPECT_NEAR(b.bubble->core.height, u.height + 1.2 * pad, 1e-9);
        EXPECT_DOUBLE_EQ(b.bubble->feather, std::max(0.08 * b.bubble->core.height, 6.0));
        EXPECT_EQ(b.busyBehind, 0.0f);
    }
}

TEST_F(BlockLayoutTest, BoxCentresShortTextAndLeavesAFullBoxAlone) {
    PageRaster raster = picture.raster();
    NRect zone{0.1, 0.5, 0.8, 0.4};
    Rect region = zone.cgRect({612, 612});
    double pad = engine.padding(18);
    BlockLayout b = engine.layoutBlock(block("b", Fit::box, zone), shortText, 18, raster, {});
    ASSERT_EQ(b.lines.size(), 1u);
    Rect u = unionOfLines(b.lines);
    // Moved down by half the height left free below the line.
    double boxTop = region.y + pad;
    double boxBottom = region.y + region.height - pad;
    const LaidLine &line = b.lines[0];
    double unmovedBottom = boxTop + (18 * 1.32 + line.ascent + line.descent) / 2;
    EXPECT_NEAR(line.baseline + line.descent, (unmovedBottom + boxBottom) / 2, 1e-9);
    EXPECT_NEAR(b.fill, u.height / (region.height - 2 * pad), 1e-12);
    EXPECT_EQ(b.maxLineChars, 24);

    // A zone a little over 3 sizes wide loses 2 × pad to the padding: no
    // line fits, all is overflow, no plate.
    BlockLayout thin = engine.layoutBlock(block("b", Fit::box, {0.3, 0.3, 55.0 / 612, 0.3}),
                                          shortText, 18, raster, {});
    EXPECT_TRUE(thin.lines.empty());
    EXPECT_TRUE(thin.overflow);
    EXPECT_EQ(thin.overflowText, shortText);
    EXPECT_FALSE(thin.bubble);
}

TEST_F(BlockLayoutTest, EqualScoresKeepTheWidestTrialWidth) {
    // A two-line text centred on a white page scores the same at several
    // trial widths (same height, same centre); the first, widest one stays.
    PageRaster raster = picture.raster();
    NRect zone{0.2, 0.1, 0.6, 0.8};
    Rect region = zone.cgRect({612, 612});
    std::string text = "The little fox ran all the way home through the tall grass.";
    BlockLayout b = engine.layoutBlock(block("b", Fit::bubble, zone), text, 18, raster, {});
    ASSERT_TRUE(b.bubble);
    ASSERT_EQ(b.lines.size(), 2u);

    double pad = engine.padding(18);
    double feather = std::max(0.8 * pad, 6.0);
    LayoutEngine::Params p = engine.params(18);
    auto units = TextUnits::parse(text);
    double maxW =
        std::min(52 * LineFlow::averageCharWidth(units, p), region.width - feather - 2 * pad);
    auto widest = LineFlow::flow(units, p, {.top = 0, .bottom = 100000}, [maxW](double, double) {
        return std::optional<LineFlow::Band>({0, maxW});
    });
    double tw = 0;
    for (const LaidLine &line : widest.lines)
        tw = std::max(tw, line.width);
    EXPECT_NEAR(b.bubble->core.width, tw + 2 * pad, 1e-9);
}

TEST_F(BlockLayoutTest, BusyBehindIsTheLuminanceSpreadUnderTheLines) {
    // Columns alternating between luminance 0.9 and 1.0: a spread of 0.05
    // under every line, calm enough for bare text.
    Cell grey = white;
    grey.lum = 0.9f;
    for (int c = 0; c < 200; c += 2)
        picture.cells(c, c + 1, 0, 200, grey);
    PageRaster raster = picture.raster();
    NRect zone{0.1, 0.6, 0.8, 0.3};
    BlockLayout b = engine.layoutBlock(block("b", Fit::box, zone), storyText, 18, raster, {});
    ASSERT_FALSE(b.lines.empty());
    EXPECT_FALSE(b.bubble);
    EXPECT_NEAR(b.busyBehind, 0.05f, 0.002f);
    EXPECT_NEAR(b.worstContrast, ColorMath::contrast(textLum(), 0.95f), 0.05f);

    // The analysis's own busyness does not count towards it (it only calls
    // for a plate), and text on a plate has nothing rough behind it.
    Cell restless = white;
    restless.busy = 0.5f;
    PageRaster calmButBusy = Picture({612, 612}).fill(restless).raster();
    BlockLayout plated =
        engine.layoutBlock(block("b", Fit::box, zone), storyText, 18, calmButBusy, {});
    ASSERT_TRUE(plated.bubble);
    EXPECT_EQ(plated.busyBehind, 0.0f);
}

TEST_F(BlockLayoutTest, AutoTakesTheCloudWhereItsLightAreaCannotHoldTheText) {
    NRect zone{0.12, 0.12, 0.76, 0.76}; // the cloud template's place
    Rect region = zone.cgRect({612, 612});
    // A character over the left 60 % of the page below a strip of white: the
    // light area is the strip and the white beside the character; lines are
    // measured against the strip's width, which the white beside it does
    // not reach, and the strip is too low for a line.
    Picture beside({612, 612});
    beside.paint({0, 100, 360, 512}, face);
    // A round picture on white: the light area is the ring around it, whose
    // sides are too narrow for a line and whose top holds one.
    Picture round({612, 612});
    round.disc(306, 306, 180, busyMid);
    struct Case {
        const char *name;
        const Picture &picture;
        std::string text;
        std::vector<Rect> avoid;
    };
    const Case cases[] = {
        {"a short text beside a large white area", beside, "Cat?", {}},
        {"a long text on a round picture on white", round, storyText + "\n\n" + storyText, {}},
        {"below an earlier block's cloud", round, storyText, {Rect{61.2, 61.2, 489.6, 180}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PageRaster raster = c.picture.raster();
        // The region has a light area: the text goes there first.
        ASSERT_TRUE(LightArea::pictureShape(region, raster, engine.padding(18), 6 * 18, 0.3));
        BlockLayout b =
            engine.layoutBlock(block("b", Fit::automatic, zone), c.text, 18, raster, c.avoid);
        EXPECT_FALSE(b.overflow);
        EXPECT_EQ(b.fittedText, c.text);
        EXPECT_FALSE(b.usesPictureShape);
        EXPECT_TRUE(b.shapeRows.empty());
        EXPECT_TRUE(b.bubble);
        // The very cloud a block that asks for one gets, region and all.
        BlockLayout cloud =
            engine.layoutBlock(block("b", Fit::bubble, zone), c.text, 18, raster, c.avoid);
        cloud.fit = Fit::automatic;
        EXPECT_EQ(b, cloud);
    }
}

TEST_F(BlockLayoutTest, AutoKeepsItsLightAreaWhereTheCloudSetsNoMoreText) {
    PageRaster raster = picture.raster(); // white: the light area is the whole region
    NRect zone{0.1, 0.6, 0.8, 0.3};
    std::string paragraphs = storyText;
    for (int i = 0; i < 5; ++i)
        paragraphs += "\n\n" + storyText;
    // One sentence longer than the place: neither way sets a whole sentence.
    std::string endless = "A little fox";
    while (endless.size() < 900)
        endless += " and a little fox";
    struct Case {
        const char *name;
        std::string text;
    };
    const Case cases[] = {
        {"the cloud sets less", paragraphs},
        {"both set no whole sentence", endless},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BlockLayout b =
            engine.layoutBlock(block("b", Fit::automatic, zone), c.text, 18, raster, {});
        BlockLayout cloud =
            engine.layoutBlock(block("b", Fit::bubble, zone), c.text, 18, raster, {});
        EXPECT_TRUE(b.overflow);
        EXPECT_TRUE(cloud.overflow);
        EXPECT_TRUE(b.usesPictureShape);
        EXPECT_FALSE(b.bubble);
        EXPECT_FALSE(b.shapeRows.empty());
        EXPECT_FALSE(b.lines.empty());
        EXPECT_GE(b.fittedText.size(), cloud.fittedText.size());
    }
}
