#include "Import/PDFImporter.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace plumet {
namespace {

const Size trim{612, 792};

// A blank page (every cell light) with the cells in `dark` made dark.
PageRaster rasterWithDark(const std::function<bool(int c, int r)>& dark) {
    PageRaster raster(trim, nullptr, std::nullopt);
    for (int r = 0; r < raster.rows; ++r)
        for (int c = 0; c < raster.cols; ++c)
            if (dark(c, r))
                raster.light[std::size_t(c + r * raster.cols)] = 0;
    return raster;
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
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.zone.x) + " " + std::to_string(c.zone.y));
        EXPECT_EQ(PDFImporter::templateFor(c.zone), c.expected);
    }
}

} // namespace
} // namespace plumet
