#include "Import/PDFImporter.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace plumet {
namespace {

const Size trim{612, 792};

// A blank page (every cell light) with the cells in `dark` made dark: a
// picture of one cell per raster cell, printed over the trim.
PageRaster rasterWithDark(const std::function<bool(int c, int r)> &dark) {
    ImageAnalysis picture;
    picture.cols = PageRaster::columns;
    picture.rows = PageRaster::rowsFor(trim);
    std::size_t n = std::size_t(picture.cols) * std::size_t(picture.rows);
    picture.lum = picture.r = picture.g = picture.b = std::vector<float>(n, 1.0f);
    picture.busy = picture.subject = std::vector<float>(n, 0.0f);
    std::vector<std::uint8_t> light(n, 1);
    for (int r = 0; r < picture.rows; ++r)
        for (int c = 0; c < picture.cols; ++c)
            if (dark(c, r))
                light[std::size_t(c + r * picture.cols)] = 0;
    picture.light = std::move(light);
    return PageRaster(trim, &picture, Rect{0, 0, trim.width, trim.height});
}

TEST(PDFZone, TextPlaceGrowsOverConnectedLightCellsWithinItsWindow) {
    const Rect block{200, 300, 200, 60};
    PageRaster light = rasterWithDark([](int, int) { return false; });
    double cw = light.cellW(), ch = light.cellH();

    // All light: the whole window, snapped to cells.
    Rect all = PDFImporter::zoneAround(block, light, trim);
    EXPECT_NEAR(all.x, 200 - 61.2, cw);
    EXPECT_NEAR(all.x + all.width, 400 + 61.2, cw);
    EXPECT_NEAR(all.y, 300 - 63.36, ch);
    EXPECT_NEAR(all.y + all.height, 360 + 63.36, ch);

    // A dark wall left of the block stops the growth there; it only narrows.
    int wall = int(180 / cw);
    PageRaster walled = rasterWithDark([wall](int c, int) { return c == wall; });
    Rect stopped = PDFImporter::zoneAround(block, walled, trim);
    EXPECT_NEAR(stopped.x, (wall + 1) * cw, 1e-9);
    EXPECT_NEAR(stopped.x + stopped.width, all.x + all.width, 1e-9);

    // Dark under the block: the block grown by 12 points.
    PageRaster dark = rasterWithDark([](int, int) { return true; });
    EXPECT_EQ(PDFImporter::zoneAround(block, dark, trim), (Rect{188, 288, 224, 84}));

    // Light reaching only around the block: never smaller than the block.
    PageRaster spot = rasterWithDark(
        [cw, ch](int c, int r) { return !(c == int(250 / cw) && r == int(320 / ch)); });
    Rect one = PDFImporter::zoneAround(block, spot, trim);
    EXPECT_EQ(one, block);

    // A block off the page leaves no window: unchanged.
    Rect outside{700, 300, 50, 20};
    EXPECT_EQ(PDFImporter::zoneAround(outside, light, trim), outside);
}

TEST(PDFZone, TemplateFromTheFirstBlocksZone) {
    struct Case {
        NRect zone;
        Template expected;
    };
    const Case cases[] = {
        {{0.1, 0.75, 0.8, 0.15}, Template::bottom},
        {{0.2, 0.1, 0.6, 0.5}, Template::cloud}, // wide and tall
        {{0.05, 0.35, 0.3, 0.2}, Template::left},
        {{0.6, 0.35, 0.3, 0.2}, Template::right},
        {{0.4, 0.35, 0.2, 0.2}, Template::cloud}, // centred
        {{0.1, 0.05, 0.8, 0.2}, Template::top},
        {{0.1, 0.5, 0.8, 0.2}, Template::bottom}, // wide but low
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.zone.x) + " " + std::to_string(c.zone.y));
        EXPECT_EQ(PDFImporter::templateFor(c.zone), c.expected);
    }
}

} // namespace
} // namespace plumet

namespace plumet {
namespace {

TEST(PDFZone, BlocksOfAPageMovedOntoTheTrimWithTheirZones) {
    // Letter with bleed on all sides: the trim starts 9 points in.
    PDFImporter::TrimDetection letter{TrimSize::named("letter"), 9, 9};
    PDFRect box{0, 0, 630, 810};
    PageRaster dark = rasterWithDark([](int, int) { return true; });

    // 72 pt in from the trim's left edge and 100 pt below its top.
    PDFImporter::Group group{PDFRect{81, 810 - 9 - 100 - 30, 81 + 300, 810 - 9 - 100}, "Once."};
    auto one = PDFImporter::pageBlocks({group}, box, letter, dark, "de");
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].id, "text");
    EXPECT_EQ(one[0].fit, Fit::automatic);
    EXPECT_EQ(one[0].text, (TextMap{{"de", "Once."}}));
    // Grown by 12 points on dark: (60, 88, 324, 54) on 612 × 792, 3 decimals.
    EXPECT_EQ(one[0].zone, (NRect{0.098, 0.111, 0.529, 0.068}));

    // A sliver is widened to 0.02 of the page and kept inside it.
    PDFImporter::Group sliver{PDFRect{620, 400, 621, 401}, "x"};
    auto three = PDFImporter::pageBlocks({group, group, sliver}, box, letter, dark, "de");
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(three[0].id, "text1");
    EXPECT_EQ(three[2].id, "text3");
    EXPECT_GE(three[2].zone.w, 0.02);
    EXPECT_LE(three[2].zone.x + three[2].zone.w, 1.0);
}

TEST(PDFZone, SpreadSidesOfATwoPagePicture) {
    Page left{.id = "p03", .image = "images/p03-04.jpg"};
    left.spreadSuggested = true;
    Page right{.id = "p04", .image = "images/p03-04.jpg"};
    Page other{.id = "p04", .image = "images/p04.jpg"};
    Page plain{.id = "p02", .image = "images/p03-04.jpg"};
    Page bare{.id = "p04"};
    EXPECT_EQ(PDFImporter::spreadSide(left, nullptr), SpreadSide::left);
    EXPECT_EQ(PDFImporter::spreadSide(right, &left), SpreadSide::right);
    EXPECT_EQ(PDFImporter::spreadSide(other, &left), std::nullopt);
    EXPECT_EQ(PDFImporter::spreadSide(right, &plain), std::nullopt);
    EXPECT_EQ(PDFImporter::spreadSide(right, nullptr), std::nullopt);
    Page leftBare = bare;
    leftBare.spreadSuggested = true;
    EXPECT_EQ(PDFImporter::spreadSide(bare, &leftBare), std::nullopt);
}

} // namespace
} // namespace plumet
