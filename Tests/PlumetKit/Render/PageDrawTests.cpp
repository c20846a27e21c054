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

} // namespace
} // namespace plumet
