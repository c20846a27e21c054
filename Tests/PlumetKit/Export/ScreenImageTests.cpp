// A page drawn for a screen: the exporter's page once its picture is
// analysed, the page without its text before, and the trim's proportions
// always.
#include "Export/ScreenImage.hpp"

#include "Analysis/ImageAnalyzer.hpp"
#include "Layout/LayoutEngine.hpp"
#include "Model/TrimSize.hpp"

#include "PlumetKit/Export/ExportFixtures.hpp"
#include "Support/PictureFixtures.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace plumet {
namespace {

using namespace plumet::testing;
namespace fs = std::filesystem;

// A one-page book whose landscape picture (300 × 200, smaller than either
// program decodes, so both draw the same pixels) no other test analyses:
// left half `left`, right half blue, text at the bottom.
struct PictureBook {
    TempFolder folder;
    Book book = bookOf(1);
    Page &page = *book.pages.get("p01");
    fs::path picture = folder / "images" / "p01.png";

    explicit PictureBook(std::uint32_t left) {
        RGBAImage image;
        image.width = 300;
        image.height = 200;
        image.pixels.assign(300 * 200, blue);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 150; ++x)
                image.pixels[std::size_t(y) * 300 + x] = left;
        fs::create_directories(picture.parent_path());
        Exporter::writePNG(image, picture);
        page.image = "images/p01.png";
        TextBlock block{.id = "b1", .fit = Fit::box, .zone = NRect{0.1, 0.7, 0.8, 0.25}};
        block.text["en"] = "The seed falls to the ground.";
        page.blocks.push_back(block);
    }
};

TEST(ScreenImage, ThePageWithoutItsTextUntilItsPictureIsAnalysedThenTheExportersPage) {
    PictureBook fixture(RGBAImage::pack(255, 200, 40, 10));
    LayoutEngine engine(fixture.book, fixture.folder.path());
    const int side = 340; // 40 dots per inch of the 8.5 in trim

    ASSERT_FALSE(ScreenImage::isReady(fixture.page, engine, "en"));
    auto before = ScreenImage::render(fixture.page, engine, "en", side);
    ASSERT_TRUE(before);
    EXPECT_FALSE(ScreenImage::isReady(fixture.page, engine, "en"))
        << "drawing did not wait for the analysis";

    ImageAnalyzer::analysis(fixture.picture, fixture.folder / ".cache");
    ASSERT_TRUE(ScreenImage::isReady(fixture.page, engine, "en"));
    auto after = ScreenImage::render(fixture.page, engine, "en", side);
    auto exported = Exporter::renderPNG(fixture.page, engine, "en", 40);
    ASSERT_TRUE(after && exported);
    EXPECT_EQ(*after, *exported);

    Page withoutText = fixture.page;
    withoutText.blocks.clear();
    auto pictureAlone = Exporter::renderPNG(withoutText, engine, "en", 40);
    ASSERT_TRUE(pictureAlone);
    EXPECT_EQ(*before, *pictureAlone);
    EXPECT_NE(*after, *before) << "the text came with the layout";
}

// A picture file that gives no picture never gets an analysis: once that is
// known, the page is ready and drawn whole, white with its text, as the
// exporter draws it, rather than left waiting for ever.
TEST(ScreenImage, APictureThatGivesNoneIsNotWaitedFor) {
    for (const BrokenPicture &broken : brokenPictures()) {
        SCOPED_TRACE(broken.kind);
        PictureBook fixture(RGBAImage::pack(255, 30, 30, 200));
        fs::path file = fixture.folder / "images" / broken.file;
        writeBytes(file, broken.bytes);
        fixture.page.image = std::string("images/") + broken.file;
        LayoutEngine engine(fixture.book, fixture.folder.path());
        const int side = 340;

        EXPECT_FALSE(ScreenImage::isReady(fixture.page, engine, "en")) << "not tried yet";
        EXPECT_FALSE(ImageAnalyzer::analysis(file, fixture.folder / ".cache"));
        ASSERT_TRUE(ScreenImage::isReady(fixture.page, engine, "en"));
        auto drawn = ScreenImage::render(fixture.page, engine, "en", side);
        auto exported = Exporter::renderPNG(fixture.page, engine, "en", 40);
        ASSERT_TRUE(drawn && exported);
        EXPECT_EQ(*drawn, *exported);
        Page withoutText = fixture.page;
        withoutText.blocks.clear();
        auto white = Exporter::renderPNG(withoutText, engine, "en", 40);
        ASSERT_TRUE(white);
        EXPECT_NE(*drawn, *white) << "the text is drawn";
    }
}

// A ready picture is remembered until its file changes: then it is asked
// for again, and the changed picture has no analysis yet.
TEST(ScreenImage, AChangedPictureFileIsAskedForAnew) {
    PictureBook fixture(RGBAImage::pack(255, 10, 200, 40));
    LayoutEngine engine(fixture.book, fixture.folder.path());
    ImageAnalyzer::analysis(fixture.picture, fixture.folder / ".cache");
    ASSERT_TRUE(ScreenImage::isReady(fixture.page, engine, "en"));
    std::ofstream(fixture.picture, std::ios::app) << "more bytes";
    EXPECT_FALSE(ScreenImage::isReady(fixture.page, engine, "en"));
    ImageAnalyzer::analysis(fixture.picture, fixture.folder / ".cache");
    EXPECT_TRUE(ScreenImage::isReady(fixture.page, engine, "en"));
}

TEST(ScreenImage, WithoutAPictureTheExportersPageAtOnce) {
    struct Case {
        const char *name;
        std::optional<std::string> image;
    };
    const Case cases[] = {{"no picture", std::nullopt},
                          {"a picture file that is gone", "images/gone.png"}};
    for (const Case &c : cases) {
        PictureBook fixture(RGBAImage::pack(255, 40, 10, 200));
        fixture.page.image = c.image;
        LayoutEngine engine(fixture.book, fixture.folder.path());
        EXPECT_TRUE(ScreenImage::isReady(fixture.page, engine, "en")) << c.name;
        auto image = ScreenImage::render(fixture.page, engine, "en", 170);
        auto exported = Exporter::renderPNG(fixture.page, engine, "en", 20);
        ASSERT_TRUE(image && exported) << c.name;
        EXPECT_EQ(*image, *exported) << c.name;
        EXPECT_EQ(image->at(2, 2), RGBAImage::pack(255, 255, 255, 255)) << c.name;
    }
}

TEST(ScreenImage, SizesKeepTheTrimsProportions) {
    struct Case {
        Size trim;
        int side;
        std::optional<ScreenImage::PixelSize> size;
    };
    const Case cases[] = {
        {{612, 612}, 952, {{952, 952}}}, {{594, 432}, 952, {{952, 692}}},
        {{576, 720}, 952, {{761, 952}}}, {{612, 792}, 260, {{200, 260}}},
        {{612, 612}, 0, std::nullopt},   {{0, 612}, 260, std::nullopt},
        {{612, 1}, 260, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ScreenImage::pixelSize(c.trim, c.side), c.size)
            << c.trim.width << "x" << c.trim.height << " at " << c.side;

    PictureBook fixture(RGBAImage::pack(255, 90, 90, 20));
    fixture.book.trim = TrimSize::named("landscape-8.25x6");
    LayoutEngine engine(fixture.book, fixture.folder.path());
    auto image = ScreenImage::render(fixture.page, engine, "en", 260);
    ASSERT_TRUE(image);
    EXPECT_EQ((ScreenImage::PixelSize{image->width, image->height}),
              (ScreenImage::PixelSize{260, 189}));
    EXPECT_FALSE(ScreenImage::render(fixture.page, engine, "en", 0));
}

} // namespace
} // namespace plumet
