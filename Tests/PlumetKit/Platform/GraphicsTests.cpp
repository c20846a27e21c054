#include "Platform/Graphics/Bitmap.hpp"
#include "Platform/Graphics/PdfWriter.hpp"
#include "Platform/Graphics/PngFile.hpp"
#include "Platform/Graphics/SoftMask.hpp"
#include "Platform/ImageCodec/ImageCodec.hpp"
#include "Platform/PdfReader/PdfTextDocument.hpp"
#include "Platform/TextEngine/Typesetter.hpp"

#include "PlumetKit/TestSupport/PdfFixtures.hpp"

#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <cmath>
#include <fstream>
#include <string>

namespace plumet {
namespace {

using testing::TempFolder;

const TextColor red{1, 0, 0, 1};
const TextColor white{1, 1, 1, 1};

Font andika(double size) {
    static FontFaceRef face =
        FontFace::open(std::string(PLUMET_TEST_FONTS_DIR) + "/Andika-Regular.ttf");
    return {face, size};
}

Path square(double x, double y, double side) {
    Path path;
    path.moveTo({x, y});
    path.lineTo({x + side, y});
    path.lineTo({x + side, y + side});
    path.lineTo({x, y + side});
    path.close();
    return path;
}

TEST(Bitmap, DrawsThroughTranslationsAndScalesAndIsOpaque) {
    auto bitmap = Bitmap::create(40, 20);
    ASSERT_TRUE(bitmap);
    {
        Canvas canvas = bitmap->canvas();
        canvas.fill(Rect{0, 0, 40, 20}, white);
        canvas.translate(10, 0);
        canvas.scale(2, 2);
        canvas.fill(Rect{0, 0, 5, 5}, red); // pixels 10..20 × 0..10
    }
    auto image = bitmap->image();
    EXPECT_EQ(image->at(15, 5), RGBAImage::pack(255, 255, 0, 0));
    EXPECT_EQ(image->at(5, 5), RGBAImage::pack(255, 255, 255, 255));
    EXPECT_EQ(image->at(15, 15), RGBAImage::pack(255, 255, 255, 255));
    EXPECT_EQ(image->at(25, 5), RGBAImage::pack(255, 255, 255, 255));
    EXPECT_FALSE(Bitmap::create(0, 10));
    EXPECT_FALSE(Bitmap::create(10, -1));
}

TEST(Bitmap, DrawsPicturesUprightIntoTheirRectangle) {
    // A 2 × 2 picture, red on top, blue below, stretched over the bitmap.
    auto picture = std::make_shared<RGBAImage>();
    picture->width = 2;
    picture->height = 2;
    picture->pixels = {RGBAImage::pack(255, 255, 0, 0), RGBAImage::pack(255, 255, 0, 0),
                       RGBAImage::pack(255, 0, 0, 255), RGBAImage::pack(255, 0, 0, 255)};
    auto bitmap = Bitmap::create(20, 20);
    ASSERT_TRUE(bitmap);
    bitmap->canvas().drawImage(picture, Rect{0, 0, 20, 20});
    auto image = bitmap->image();
    EXPECT_EQ(image->at(10, 1), RGBAImage::pack(255, 255, 0, 0));
    EXPECT_EQ(image->at(10, 18), RGBAImage::pack(255, 0, 0, 255));
}

TEST(SoftMask, FillsThePathInWhiteAtTheGivenScale) {
    // A 10-point square at (5, 5) in a box from (0, 0), two pixels a point.
    auto mask = SoftMask::fill(square(5, 5, 10), Rect{0, 0, 20, 20}, 2, 40, 40);
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->u8[std::size_t(20 * 40 + 20)], 255);
    EXPECT_EQ(mask->u8[std::size_t(5 * 40 + 5)], 0);
    EXPECT_EQ(mask->u8[std::size_t(20 * 40 + 35)], 0);
    EXPECT_EQ(mask->u8[std::size_t(20 * 40 + 11)], 255);
    EXPECT_EQ(mask->u8[std::size_t(20 * 40 + 9)], 0);
    EXPECT_FALSE(SoftMask::fill(square(0, 0, 1), Rect{0, 0, 1, 1}, 1, 0, 5));
}

TEST(SoftMask, BlursInLinearLightWithExtendedEdges) {
    // Left half black, right half white: the blurred step reaches half the
    // light at the boundary, which sRGB writes as 188, not 128.
    GrayImage mask = GrayImage::bytes(64, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 32; x < 64; ++x)
            mask.u8[std::size_t(y * 64 + x)] = 255;
    ASSERT_TRUE(SoftMask::blurInLinearLight(mask, 3));
    int left = mask.u8[std::size_t(4 * 64 + 31)];
    int right = mask.u8[std::size_t(4 * 64 + 32)];
    // Half the light lies between the two pixels on either side of the step.
    double between = (std::pow((left / 255.0 + 0.055) / 1.055, 2.4) +
                      std::pow((right / 255.0 + 0.055) / 1.055, 2.4)) / 2;
    EXPECT_NEAR(between, 0.5, 0.02);
    EXPECT_GT(left, 150);
    // Edges extended: far from the step nothing leaks in from outside.
    EXPECT_EQ(mask.u8[std::size_t(0 * 64 + 0)], 0);
    EXPECT_EQ(mask.u8[std::size_t(7 * 64 + 63)], 255);
    // Every row is blurred alike.
    EXPECT_EQ(mask.u8[std::size_t(0 * 64 + 33)], mask.u8[std::size_t(7 * 64 + 33)]);

    GrayImage untouched = GrayImage::bytes(4, 4);
    EXPECT_FALSE(SoftMask::blurInLinearLight(untouched, std::nan("")));
    EXPECT_FALSE(SoftMask::blurInLinearLight(untouched, 0));
}

TEST(Canvas, FillsThroughAMaskWhereItIsWhite) {
    GrayImage mask = GrayImage::bytes(20, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            mask.u8[std::size_t(y * 20 + x)] = 255;
    auto bitmap = Bitmap::create(20, 10);
    ASSERT_TRUE(bitmap);
    Canvas canvas = bitmap->canvas();
    canvas.fill(Rect{0, 0, 20, 10}, white);
    canvas.fillThroughMask(mask, Rect{0, 0, 20, 10}, red);
    auto image = bitmap->image();
    EXPECT_EQ(image->at(2, 5), RGBAImage::pack(255, 255, 0, 0));
    EXPECT_EQ(image->at(18, 5), RGBAImage::pack(255, 255, 255, 255));
}

TEST(Canvas, DrawsTextWhereTheLineSaysOnly) {
    Typesetter setter("Hello", andika(20), TextColor{0, 0, 0, 1});
    auto line = setter.createLine(0, setter.length());
    auto bitmap = Bitmap::create(200, 60);
    ASSERT_TRUE(bitmap);
    Canvas canvas = bitmap->canvas();
    canvas.fill(Rect{0, 0, 200, 60}, white);
    canvas.drawLine(*line, "Hello", 20, 40);
    auto image = bitmap->image();
    int inkInside = 0;
    int inkOutside = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x) {
            bool ink = RGBAImage::red(image->at(x, y)) < 128;
            bool inside = x >= 19 && x <= 21 + line->width && y >= 40 - line->ascent - 1 &&
                          y <= 40 + line->descent + 1;
            (inside ? inkInside : inkOutside) += ink ? 1 : 0;
        }
    EXPECT_GT(inkInside, 50);
    EXPECT_EQ(inkOutside, 0);
}

TEST(PdfWriter, WritesPagesOfTheirOwnSizesWithSelectableTextAndMetadata) {
    TempFolder folder;
    auto file = folder / "out.pdf";
    auto writer = PdfWriter::open(file, Size{300, 200}, "Der Bär — cover", "Talewick");
    ASSERT_TRUE(writer);
    Typesetter setter("Once upon a time", andika(18), TextColor{0, 0, 0, 1});
    auto line = setter.createLine(0, setter.length());
    Canvas& first = writer->beginPage(Size{300, 200});
    first.fill(Rect{0, 0, 300, 200}, white);
    first.drawLine(*line, "Once upon a time", 50, 60);
    writer->beginPage(Size{621, 630});
    ASSERT_TRUE(writer->finish());

    auto document = PdfTextDocument::open(file);
    ASSERT_TRUE(document);
    ASSERT_EQ(document->pageCount(), 2);
    EXPECT_EQ(document->mediaBox(0)->width(), 300);
    EXPECT_EQ(document->mediaBox(0)->height(), 200);
    EXPECT_EQ(document->mediaBox(1)->width(), 621);
    EXPECT_EQ(document->mediaBox(1)->height(), 630);
    auto lines = document->lines(0);
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), 1u);
    EXPECT_EQ((*lines)[0].text, "Once upon a time");
    EXPECT_NEAR((*lines)[0].rect.minX, 50, 1.5);
    // The baseline 60 points below the top lies between the text's top and bottom.
    EXPECT_LT((*lines)[0].rect.minY, 200 - 60);
    EXPECT_GT((*lines)[0].rect.maxY, 200 - 60);

    QPDF pdf;
    pdf.processFile(file.c_str());
    QPDFObjectHandle info = pdf.getTrailer().getKey("/Info");
    EXPECT_EQ(info.getKey("/Title").getUTF8Value(), "Der Bär — cover");
    EXPECT_EQ(info.getKey("/Creator").getUTF8Value(), "Talewick");
}

TEST(PdfWriter, EmbedsJPEGBytesUnchanged) {
    TempFolder folder;
    RGBAImage picture;
    picture.width = 16;
    picture.height = 8;
    picture.pixels.assign(16 * 8, RGBAImage::pack(255, 200, 120, 40));
    std::vector<std::uint8_t> jpeg = ImageCodec::encodeJPEG(picture, 92);
    auto decoded = std::make_shared<RGBAImage>(*ImageCodec::decode(jpeg));
    auto file = folder / "jpeg.pdf";
    auto writer = PdfWriter::open(file, Size{100, 50}, "t", "Talewick");
    ASSERT_TRUE(writer);
    writer->beginPage(Size{100, 50}).drawJPEG(decoded, jpeg, Rect{0, 0, 100, 50});
    ASSERT_TRUE(writer->finish());

    QPDF pdf;
    pdf.processFile(file.c_str());
    int found = 0;
    for (QPDFObjectHandle& object : pdf.getAllObjects()) {
        if (!object.isStream() || !object.getDict().getKey("/Filter").isNameAndEquals("/DCTDecode"))
            continue;
        auto raw = object.getRawStreamData();
        std::vector<std::uint8_t> bytes(raw->getBuffer(), raw->getBuffer() + raw->getSize());
        EXPECT_EQ(bytes, jpeg);
        ++found;
    }
    EXPECT_EQ(found, 1);
}

TEST(PdfWriter, ReportsFilesItCannotCreateOrComplete) {
    TempFolder folder;
    EXPECT_FALSE(PdfWriter::open(folder / "missing" / "out.pdf", Size{10, 10}, "t", "Talewick"));
    // A device that takes no bytes: opening works, the failure shows when finishing.
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    auto writer = PdfWriter::open("/dev/full", Size{10, 10}, "t", "Talewick");
    ASSERT_TRUE(writer);
    writer->beginPage(Size{10, 10}).fill(Rect{0, 0, 10, 10}, red);
    EXPECT_FALSE(writer->finish());
}

TEST(PngFile, WritesRGBAndTellsCreateAndCompleteFailuresApart) {
    TempFolder folder;
    RGBAImage picture;
    picture.width = 3;
    picture.height = 2;
    picture.pixels = {RGBAImage::pack(255, 1, 2, 3),    RGBAImage::pack(255, 250, 0, 9),
                      RGBAImage::pack(255, 0, 0, 0),    RGBAImage::pack(255, 255, 255, 255),
                      RGBAImage::pack(255, 90, 80, 70), RGBAImage::pack(255, 7, 77, 177)};
    auto file = folder / "a.png";
    std::ofstream(file) << "old contents";
    ASSERT_EQ(PngFile::write(picture, file), PngFile::Outcome::written);
    auto back = ImageCodec::decodeFile(file);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, picture);

    EXPECT_EQ(PngFile::write(picture, folder / "missing" / "a.png"),
              PngFile::Outcome::cannotCreate);
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
    if (std::filesystem::exists("/dev/full")) {
        EXPECT_EQ(PngFile::write(picture, "/dev/full"), PngFile::Outcome::cannotComplete);
        EXPECT_TRUE(std::filesystem::exists("/dev/full"));
    }
}

} // namespace
} // namespace plumet
