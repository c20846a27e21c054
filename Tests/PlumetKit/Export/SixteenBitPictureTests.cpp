// A 16-bit PNG without colour chunks is analysed, shown and printed as its
// 8-bit twin, not as linear light (much too light).
#include "Analysis/ImageAnalyzer.hpp"
#include "Export/ExporterSteps.hpp"
#include "Render/PageRenderer.hpp"

#include "PlumetKit/Export/ExportFixtures.hpp"
#include "PlumetKit/TestSupport/PNGFixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace plumet {
namespace {

using namespace plumet::testing;
namespace fs = std::filesystem;

// The centre of each quadrant of a picture drawn over a whole page.
std::vector<std::uint32_t> quadrantCentres(const RGBAImage &image) {
    std::vector<std::uint32_t> centres;
    for (int y : {image.height / 4, image.height * 3 / 4})
        for (int x : {image.width / 4, image.width * 3 / 4})
            centres.push_back(image.at(x, y));
    return centres;
}

void expectSameColours(const std::vector<std::uint32_t> &actual,
                       const std::vector<std::uint32_t> &expected, int tolerance) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i)
        EXPECT_TRUE(looksLike(actual[i], expected[i], tolerance))
            << i << ": " << std::hex << actual[i] << " for " << expected[i];
}

TEST(SixteenBitPicture, IsAnalysedShownAndPrintedAsItsEightBitTwin) {
    TempFolder folder;
    RGBAImage picture = fourColourPicture();
    std::vector<std::uint32_t> colours = quadrantCentres(picture);
    std::map<int, fs::path> files;
    for (int depth : {8, 16}) {
        files[depth] = folder / ("picture-" + std::to_string(depth) + ".png");
        std::vector<std::uint8_t> bytes = rgbPNG(picture, depth);
        writeFile(files[depth], std::string(bytes.begin(), bytes.end()));
    }

    // The analysis: the same light and dark cells.
    auto analysed = [&](int depth) {
        auto bytes = readFile(files[depth]);
        return ImageAnalyzer::compute(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), false);
    };
    auto eight = analysed(8);
    auto sixteen = analysed(16);
    ASSERT_TRUE(eight && sixteen);
    ASSERT_EQ(sixteen->lum.size(), eight->lum.size());
    for (std::size_t i = 0; i < eight->lum.size(); ++i)
        ASSERT_NEAR(sixteen->lum[i], eight->lum[i], 0.01) << i;
    EXPECT_EQ(sixteen->light, eight->light);

    // On screen and in print: the picture over the whole page.
    Size trim{612, 612};
    auto layoutOf = [&](int depth) {
        PageLayout layout;
        layout.pageID = "p01";
        layout.imageURL = files[depth];
        layout.imageRect = Rect{0, 0, trim.width, trim.height};
        return layout;
    };
    for (int depth : {8, 16}) {
        SCOPED_TRACE(depth);
        auto shown = PageRenderer::image(layoutOf(depth), trim, 200, 200, PageRenderer::Layer::all,
                                         512, true);
        ASSERT_TRUE(shown);
        expectSameColours(quadrantCentres(*shown), colours, 2);

        fs::path pdf = folder / ("home-" + std::to_string(depth) + ".pdf");
        Book book = bookOf(1);
        Exporter::interior(
            book, [&](const Page &) { return layoutOf(depth); }, "en", pdf, 36, 1);
        auto printed = pageBackground(pdf, 0);
        ASSERT_TRUE(printed);
        // The bleed widens the page a little; the quadrants' centres stay inside them.
        expectSameColours(quadrantCentres(*printed), colours, 8);
    }
}

} // namespace
} // namespace plumet
