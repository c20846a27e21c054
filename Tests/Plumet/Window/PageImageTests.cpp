// A page drawn for the screen: laid out and drawn whole once its picture is
// analysed, the picture alone before, text on white without a picture, and
// the trim's proportions always.
#include "Window/PageImage.hpp"

#include "Plumet/Support/StoreTesting.hpp"

#include "Analysis/ImageAnalyzer.hpp"
#include "Layout/LayoutEngine.hpp"
#include "Layout/Print.hpp"
#include "Render/ImageCache.hpp"
#include "Render/PageRenderer.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using testing::ExampleBook;

// The first page of a one-page book whose picture no process has analysed:
// its file gets bytes of its own after the picture's end.
struct FreshPage {
    ExampleBook example{1};
    Book book = BookIO::load(example.root());
    Page page = book.orderedPages().front();
    fs::path picture = example.root() / *page.image;

    FreshPage() { std::ofstream(picture, std::ios::app) << "fresh " << ::getpid() << " " << this; }
};

// The pixels of a library picture and a QImage agree at a few points.
void expectSamePixels(const QImage &shown, const RGBAImage &drawn, const char *what) {
    ASSERT_EQ(shown.size(), QSize(drawn.width, drawn.height)) << what;
    for (QPoint at :
         {QPoint(3, 3), QPoint(drawn.width / 2, drawn.height / 2),
          QPoint(drawn.width / 3, drawn.height * 4 / 5), QPoint(drawn.width - 2, drawn.height - 2)})
        EXPECT_EQ(shown.pixel(at) & 0xFFFFFF, drawn.at(at.x(), at.y()) & 0xFFFFFF)
            << what << " at " << at.x() << "," << at.y();
}

TEST(PageImage, ThePictureAloneUntilItsAnalysisIsReady) {
    FreshPage fresh;
    LayoutEngine engine(fresh.book, fresh.example.root());
    Size trim = engine.trim();
    const int side = 260;

    ASSERT_FALSE(PageImage::isReady(fresh.page, engine, "en"));
    QImage alone = PageImage::render(fresh.page, engine, "en", side);
    auto expected = PageRenderer::pictureImage(
        ImageCache::image(fresh.picture, int(side * 2.2)),
        Print::imageRect(*ImageCache::pixelSize(fresh.picture), trim, fresh.page.spread), trim,
        side, side);
    expectSamePixels(alone, *expected, "before the analysis");

    ImageAnalyzer::analysis(fresh.picture, fresh.example.root() / ".cache");
    ASSERT_TRUE(PageImage::isReady(fresh.page, engine, "en"));
    QImage whole = PageImage::render(fresh.page, engine, "en", side);
    auto laidOut = PageRenderer::image(engine.layout(fresh.page, "en"), trim, side, side,
                                       PageRenderer::Layer::all, int(side * 2.2), true);
    expectSamePixels(whole, *laidOut, "after the analysis");
    EXPECT_NE(whole, alone); // the text came with the layout
}

TEST(PageImage, WithoutAPictureTheTextOnWhite) {
    struct Case {
        const char *name;
        std::optional<std::string> image;
    };
    const Case cases[] = {{"no picture", std::nullopt},
                          {"a picture file that is gone", "images/gone.jpg"}};
    for (const Case &c : cases) {
        FreshPage fresh;
        fresh.page.image = c.image;
        LayoutEngine engine(fresh.book, fresh.example.root());
        EXPECT_TRUE(PageImage::isReady(fresh.page, engine, "en")) << c.name;
        QImage image = PageImage::render(fresh.page, engine, "en", 200);
        ASSERT_EQ(image.size(), QSize(200, 200)) << c.name;
        EXPECT_EQ(image.pixel(2, 2), qRgb(255, 255, 255)) << c.name;
        // Somewhere in the text place, dark ink.
        const NRect &zone = fresh.page.blocks.front().zone;
        bool ink = false;
        for (int y = int(zone.y * 200); y < int((zone.y + zone.h) * 200); ++y)
            for (int x = int(zone.x * 200); x < int((zone.x + zone.w) * 200); ++x)
                ink = ink || qGray(image.pixel(x, y)) < 100;
        EXPECT_TRUE(ink) << c.name;
    }
}

TEST(PageImage, SizesKeepTheTrimsProportions) {
    struct Case {
        double width;
        double height;
        int side;
        QSize size;
    };
    const Case cases[] = {
        {612, 612, 952, {952, 952}}, {594, 432, 952, {952, 692}}, {576, 720, 952, {761, 952}},
        {612, 792, 260, {200, 260}}, {612, 612, 0, {}},           {0, 612, 260, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PageImage::pixelSize(c.width, c.height, c.side), c.size)
            << c.width << "x" << c.height << " at " << c.side;

    FreshPage fresh;
    fresh.book.trim = TrimSize::named("landscape-8.25x6");
    LayoutEngine engine(fresh.book, fresh.example.root());
    EXPECT_EQ(PageImage::render(fresh.page, engine, "en", 260).size(), QSize(260, 189));
    EXPECT_TRUE(PageImage::render(fresh.page, engine, "en", 0).isNull());
}

} // namespace
} // namespace plumet
