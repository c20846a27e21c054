#include "Platform/Graphics/Bitmap.hpp"
#include "Render/PageRenderer.hpp"

#include "PlumetKit/Export/ExportFixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace plumet {
namespace {

using namespace plumet::testing;
using Layer = PageRenderer::Layer;

const std::uint32_t grey = RGBAImage::pack(255, 128, 128, 128);
const std::uint32_t white = RGBAImage::pack(255, 255, 255, 255);

// A 100 × 100 point page drawn into the middle of a 200 × 200 pixel bitmap
// filled grey, at one pixel a point: the page covers pixels 50 … 150.
struct Drawn {
    std::shared_ptr<RGBAImage> image;
    int ink = 0; // black pixels: the text
};

Drawn drawPage(const PageLayout &layout, Layer layer, bool clip) {
    auto bitmap = Bitmap::create(200, 200);
    Canvas canvas = bitmap->canvas();
    canvas.fill(Rect{0, 0, 200, 200}, TextColor{128 / 255.0, 128 / 255.0, 128 / 255.0, 1});
    PageRenderer::draw(layout, Size{100, 100}, canvas, Rect{50, 50, 100, 100}, layer, std::nullopt,
                       clip);
    Drawn drawn{bitmap->image()};
    for (std::uint32_t p : drawn.image->pixels)
        drawn.ink += std::max({RGBAImage::red(p), RGBAImage::green(p), RGBAImage::blue(p)}) < 60;
    return drawn;
}

PageLayout pageWithCloudAndText(const TempFolder &folder) {
    writePicture(folder / "red.png", red);
    PageLayout layout = layoutWithText("p01", "Hi", 20, 60, 12);
    layout.imageURL = folder / "red.png";
    layout.imageRect = Rect{-9, -9, 118, 118};
    BubbleShape cloud;
    cloud.core = Rect{60, 10, 30, 20};
    cloud.color = RGBColor{0, 0, 1};
    cloud.feather = 4;
    layout.blocks[0].bubble = cloud;
    return layout;
}

TEST(PageDraw, LayersPaintTheirOwnParts) {
    TempFolder folder;
    PageLayout layout = pageWithCloudAndText(folder);

    Drawn all = drawPage(layout, Layer::all, true);
    EXPECT_TRUE(looksLike(all.image->at(55, 140), red, 2));
    EXPECT_TRUE(looksLike(all.image->at(125, 70), RGBAImage::pack(255, 8, 8, 255), 10)); // cloud
    EXPECT_GT(all.ink, 5);

    Drawn background = drawPage(layout, Layer::background, true);
    EXPECT_TRUE(looksLike(background.image->at(55, 140), red, 2));
    EXPECT_TRUE(looksLike(background.image->at(125, 70), RGBAImage::pack(255, 8, 8, 255), 10));
    EXPECT_EQ(background.ink, 0);

    Drawn text = drawPage(layout, Layer::text, true);
    EXPECT_EQ(text.image->at(55, 140), grey);
    EXPECT_EQ(text.image->at(125, 70), grey);
    EXPECT_GT(text.ink, 5);
}

TEST(PageDraw, WithoutBothPictureAndRectangleThePageIsWhite) {
    TempFolder folder;
    PageLayout layout = pageWithCloudAndText(folder);
    layout.imageRect.reset();
    EXPECT_EQ(drawPage(layout, Layer::all, true).image->at(55, 140), white);
    layout = pageWithCloudAndText(folder);
    layout.imageURL.reset();
    EXPECT_EQ(drawPage(layout, Layer::all, true).image->at(55, 140), white);
    layout = pageWithCloudAndText(folder);
    layout.imageURL = folder / "missing.png";
    EXPECT_EQ(drawPage(layout, Layer::all, true).image->at(55, 140), white);
    // A block without a cloud still has its text.
    layout.blocks[0].bubble.reset();
    Drawn drawn = drawPage(layout, Layer::all, true);
    EXPECT_EQ(drawn.image->at(125, 70), white);
    EXPECT_GT(drawn.ink, 5);
}

TEST(PageDraw, ClippingToTheTrimKeepsTheBleedOutsideTheDestination) {
    TempFolder folder;
    PageLayout picture = pageWithCloudAndText(folder);
    PageLayout blank = picture;
    blank.imageURL.reset();
    // Pixels 44 … 50 lie in the 9-point bleed left of the destination.
    EXPECT_EQ(drawPage(picture, Layer::all, true).image->at(45, 100), grey);
    EXPECT_TRUE(looksLike(drawPage(picture, Layer::all, false).image->at(45, 100), red, 2));
    EXPECT_EQ(drawPage(blank, Layer::all, true).image->at(45, 100), grey);
    EXPECT_EQ(drawPage(blank, Layer::all, false).image->at(45, 100), white);
    EXPECT_EQ(drawPage(blank, Layer::all, false).image->at(30, 100), grey);
}

// A picture of every colour and alpha `alpha`, so that interpolation and
// blending have something to change.
RGBAImage patterned(int width, int height, std::uint8_t alpha) {
    RGBAImage image{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            auto r = std::uint8_t(x * 255 / width), g = std::uint8_t(y * 255 / height);
            auto b = std::uint8_t((x * 7 + y * 13) % 256);
            // Premultiplied, as the picture is kept.
            image.pixels.push_back(RGBAImage::pack(alpha, std::uint8_t(r * alpha / 255),
                                                   std::uint8_t(g * alpha / 255),
                                                   std::uint8_t(b * alpha / 255)));
        }
    return image;
}

// Every pixel of a bitmap of `width` × `height` after drawing on white: by
// drawOnWhite over a bitmap full of noise, or by filling it white and drawing.
std::vector<std::uint32_t> drawnOnWhite(const PageLayout &layout, Rect dest, Layer layer, bool clip,
                                        bool overNoise, int width, int height) {
    auto bitmap = Bitmap::create(width, height);
    Canvas canvas = bitmap->canvas();
    Rect paper{0, 0, double(width), double(height)};
    if (overNoise) {
        RGBAImage noise{width, height, {}};
        std::uint32_t state = 12345;
        for (int i = 0; i < width * height; ++i) {
            state = state * 1664525u + 1013904223u;
            noise.pixels.push_back(state | 0xFF000000u);
        }
        canvas.drawImage(std::make_shared<const RGBAImage>(std::move(noise)), paper);
        PageRenderer::drawOnWhite(layout, Size{100, 100}, canvas, dest, layer, std::nullopt, clip,
                                  paper);
    } else {
        canvas.fill(paper, TextColor{1, 1, 1, 1});
        PageRenderer::draw(layout, Size{100, 100}, canvas, dest, layer, std::nullopt, clip);
    }
    return bitmap->image()->pixels;
}

// Whatever the bitmap held, drawing on white gives the pixels of a white
// bitmap drawn on: where the picture covers whole pixels opaquely, at its
// part-covered edges (a page 100.5 pixels wide, as 300 dpi makes of a page
// with bleed), around a smaller picture, under a translucent picture, clipped,
// without picture, and for the text alone.
TEST(PageDraw, DrawingOnWhiteGivesTheSamePixelsOverAnything) {
    TempFolder folder;
    Exporter::writePNG(patterned(40, 30, 255), folder / "opaque.png");
    Exporter::writePNG(patterned(40, 30, 200), folder / "translucent.png");
    struct Case {
        const char *name;
        const char *picture; // nullptr: none
        Rect place;
        Rect dest;
        Layer layer;
        bool clip;
    };
    const Case cases[] = {
        {"covering", "opaque.png", {-9, -9, 118, 118}, {0, 0, 101, 97}, Layer::background, false},
        {"part-covered edges",
         "opaque.png",
         {0, -9, 109, 118},
         {0.25, 0, 100.5, 96.5},
         Layer::all,
         false},
        {"smaller", "opaque.png", {20, 25, 50, 40}, {0, 0, 101, 97}, Layer::all, false},
        {"translucent", "translucent.png", {-9, -9, 118, 118}, {0, 0, 101, 97}, Layer::all, false},
        {"clipped", "opaque.png", {-9, -9, 118, 118}, {10.5, 5, 80, 80}, Layer::all, true},
        {"no picture", nullptr, {-9, -9, 118, 118}, {0, 0, 101, 97}, Layer::all, false},
        {"text only", "opaque.png", {-9, -9, 118, 118}, {0, 0, 101, 97}, Layer::text, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PageLayout layout = pageWithCloudAndText(folder);
        layout.imageRect = c.place;
        if (c.picture)
            layout.imageURL = folder / c.picture;
        else
            layout.imageURL.reset();
        std::vector<std::uint32_t> expected =
            drawnOnWhite(layout, c.dest, c.layer, c.clip, false, 101, 97);
        std::vector<std::uint32_t> drawn =
            drawnOnWhite(layout, c.dest, c.layer, c.clip, true, 101, 97);
        ASSERT_EQ(drawn.size(), expected.size());
        std::size_t differing = 0;
        for (std::size_t i = 0; i < drawn.size(); ++i)
            differing += drawn[i] != expected[i];
        EXPECT_EQ(differing, 0u);
    }
}

TEST(PageDraw, PicturesForTheProgramsStandOnWhite) {
    TempFolder folder;
    PageLayout layout = pageWithCloudAndText(folder);
    // The 100-point page on 50 × 50 pixels: the text layer alone on white.
    auto text =
        PageRenderer::image(layout, Size{100, 100}, 50, 50, Layer::text, std::nullopt, true);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->width, 50);
    EXPECT_EQ(text->at(2, 47), white);
    EXPECT_TRUE(looksLike(
        PageRenderer::image(layout, Size{100, 100}, 50, 50, Layer::all, 64, true)->at(2, 47), red,
        2));

    // A picture alone where it prints: the left half of the page, its
    // overhang to the left clipped away with the rest of the bleed.
    auto picture =
        std::make_shared<RGBAImage>(RGBAImage{8, 8, std::vector<std::uint32_t>(64, red)});
    auto alone = PageRenderer::pictureImage(picture, Rect{-20, 0, 70, 100}, Size{100, 100}, 50, 50);
    ASSERT_TRUE(alone);
    EXPECT_TRUE(looksLike(alone->at(1, 25), red, 2));
    EXPECT_EQ(alone->at(40, 25), white);

    for (auto [width, height] : {std::pair{0, 50}, std::pair{50, -1}}) {
        EXPECT_FALSE(PageRenderer::image(layout, Size{100, 100}, width, height, Layer::all,
                                         std::nullopt, true));
        EXPECT_FALSE(
            PageRenderer::pictureImage(picture, Rect{0, 0, 10, 10}, Size{100, 100}, width, height));
    }
}

} // namespace
} // namespace plumet
