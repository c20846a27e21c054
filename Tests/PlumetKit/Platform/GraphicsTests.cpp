/*
 * Tests the graphics layer: bitmaps drawn through a canvas with transforms, pictures, masks and
 * text; soft masks filled from paths and blurred in linear light; PDF pages, text, metadata and
 * JPEG bytes; and how PDF and PNG writers report failures. Pixel checks read back the bitmap's
 * image, where `RGBAImage::pack` takes alpha first, then red, green and blue, as the red and blue
 * expectations show. Blur results are compared against references built with OpenCV, one an exact
 * Gaussian and one the whole-plane way whose bytes must be kept. PDFs are read back both through
 * the text reader and through QPDF. The font face, the square path and the blob mask are shared
 * helpers.
 */
#include "Platform/FileSystem.hpp"
#include "Platform/Graphics/Bitmap.hpp"
#include "Platform/Graphics/PDFWriter.hpp"
#include "Platform/Graphics/SoftMask.hpp"
#include "Platform/ImageCodec/ImageCodec.hpp"
#include "Platform/ImageCodec/PNGFile.hpp"
#include "Platform/PDFReader/PDFTextDocument.hpp"
#include "Platform/TextEngine/Typesetter.hpp"

#include "PlumetKit/TestSupport/PDFFixtures.hpp"
#include "Support/FullDisk.hpp"

#include <cairo.h>
#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>
#include <string>

namespace plumet {
namespace {

using testing::TempFolder;

const TextColor red{1, 0, 0, 1};
const TextColor white{1, 1, 1, 1};

// The face is opened once, on the first call, and kept in a function-local static; each call only
// pairs it with a new size.
Font andika(double size) {
    static FontFaceRef face =
        FontFace::open(std::string(PLUMET_TEST_FONTS_DIR) + "/Andika-Regular.ttf");
    return {face, size};
}

// Corners go (x, y), (x + side, y), (x + side, y + side), (x, y + side), and the path is closed
// back to the start.
Path square(double x, double y, double side) {
    Path path;
    path.moveTo({x, y});
    path.lineTo({x + side, y});
    path.lineTo({x + side, y + side});
    path.lineTo({x, y + side});
    path.close();
    return path;
}

// A rounded blob filled as the renderer fills a cloud's mask before blurring
// it by `sigma` pixels: reaching 3 deviations past the shape, and of sizes
// that the blur's block factors do not divide.
std::optional<GrayImage> blobMask(double sigma) {
    Path blob;
    blob.moveTo({60, 50});
    blob.curveTo({200, 20}, {330, 90}, {290, 180});
    blob.curveTo({250, 260}, {90, 250}, {70, 170});
    blob.close();
    // The box starts 3 sigma left of x 60 and above y 20 and spans the 270 by 240 extent plus 3
    // sigma on each side; the extra 0.7 and 0.3 make the pixel sizes round up. For sigma 3: 288.7
    // by 258.3 points, so a 289 by 259 mask at one pixel a point.
    Rect box{60 - 3 * sigma, 20 - 3 * sigma, 270 + 6 * sigma + 0.7, 240 + 6 * sigma + 0.3};
    return SoftMask::fill(blob, box, 1, int(std::ceil(box.width)), int(std::ceil(box.height)));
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
    // Translate 10, then scale 2, puts the red square at pixels 10..20 by 0..10; the other three
    // samples lie left of it, below it and right of it.
    EXPECT_EQ(image->at(15, 5), RGBAImage::pack(255, 255, 0, 0));
    EXPECT_EQ(image->at(5, 5), RGBAImage::pack(255, 255, 255, 255));
    EXPECT_EQ(image->at(15, 15), RGBAImage::pack(255, 255, 255, 255));
    EXPECT_EQ(image->at(25, 5), RGBAImage::pack(255, 255, 255, 255));
    // A zero or negative side gives no bitmap at all.
    EXPECT_FALSE(Bitmap::create(0, 10));
    EXPECT_FALSE(Bitmap::create(10, -1));
}

// Bitmaps drawn page after page keep their pixels in a mapping of their own:
// they start black like the others, and the pixels stay while anything draws
// into them, the bitmap itself gone or not.
TEST(Bitmap, PageBitmapsStartBlackAndOutliveTheBitmapWhileDrawnInto) {
    // One small bitmap and one of 2000 by 2001, about four million pixels.
    for (int side : {40, 2000}) {
        SCOPED_TRACE(side);
        auto bitmap = Bitmap::create(side, side + 1, Bitmap::Use::pageAfterPage);
        ASSERT_TRUE(bitmap);
        auto fresh = bitmap->image();
        EXPECT_EQ(fresh->at(0, 0), RGBAImage::pack(255, 0, 0, 0));
        EXPECT_EQ(fresh->at(side - 1, side), RGBAImage::pack(255, 0, 0, 0));

        // The canvas is held in an optional so it can outlive the bitmap reset on the next line;
        // filling through it afterwards must still reach live pixels.
        std::optional<Canvas> canvas = bitmap->canvas();
        bitmap.reset();
        canvas->fill(Rect{0, 0, double(side), double(side + 1)}, red);
        // Cairo's ARGB32 is stored native-endian, so on a little-endian machine byte 2 of the
        // first pixel is its red channel.
        EXPECT_EQ(cairo_image_surface_get_data(cairo_get_target(canvas->context()))[2], 255);
    }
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
    // The 2 × 2 picture is stretched over all 20 × 20 pixels; red sampled at y 1 and blue at y 18
    // shows the top row stays on top, with no vertical flip.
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
    // A mask of width 0 is refused.
    EXPECT_FALSE(SoftMask::fill(square(0, 0, 1), Rect{0, 0, 1, 1}, 1, 0, 5));
}

TEST(SoftMask, BlursInLinearLightWithExtendedEdges) {
    // Left half black, right half white: the blurred step reaches half the
    // light at the boundary, which sRGB writes as 188, not 128.
    GrayImage mask = GrayImage::bytes(64, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 32; x < 64; ++x)
            mask.u8[std::size_t(y * 64 + x)] = 255;
    // A blur of sigma 3 across a step at x 32 in a 64 × 8 mask.
    ASSERT_TRUE(SoftMask::blurInLinearLight(mask, 3));
    int left = mask.u8[std::size_t(4 * 64 + 31)];
    int right = mask.u8[std::size_t(4 * 64 + 32)];
    // Half the light lies between the two pixels on either side of the step.
    double between = (std::pow((left / 255.0 + 0.055) / 1.055, 2.4) +
                      std::pow((right / 255.0 + 0.055) / 1.055, 2.4)) /
                     2;
    EXPECT_NEAR(between, 0.5, 0.02);
    // A blur done on the sRGB bytes themselves would put the pixel just left of the step near 128;
    // in linear light it lands well above 150.
    EXPECT_GT(left, 150);
    // Edges extended: far from the step nothing leaks in from outside.
    EXPECT_EQ(mask.u8[std::size_t(0 * 64 + 0)], 0);
    EXPECT_EQ(mask.u8[std::size_t(7 * 64 + 63)], 255);
    // Every row is blurred alike.
    EXPECT_EQ(mask.u8[std::size_t(0 * 64 + 33)], mask.u8[std::size_t(7 * 64 + 33)]);

    GrayImage untouched = GrayImage::bytes(4, 4);
    // A NaN or zero deviation is refused, with a false return.
    EXPECT_FALSE(SoftMask::blurInLinearLight(untouched, std::nan("")));
    EXPECT_FALSE(SoftMask::blurInLinearLight(untouched, 0));
}

// The blur of wide deviations takes a shortcut through a lower resolution;
// it must still be the Gaussian in linear light that the plain way gives.
TEST(SoftMask, WideBlursMatchTheFullGaussian) {
    // The reference: bytes to linear light with the full sRGB curve, a float Gaussian with
    // replicated borders, and back to sRGB bytes rounded to nearest. A size of (0, 0) has OpenCV
    // derive the kernel size from sigma.
    auto exact = [](const GrayImage &mask, double sigma) {
        auto linear = [](double v) {
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        cv::Mat in(mask.height, mask.width, CV_32F);
        for (int y = 0; y < mask.height; ++y)
            for (int x = 0; x < mask.width; ++x)
                in.at<float>(y, x) =
                    float(linear(mask.u8[std::size_t(y * mask.width + x)] / 255.0));
        cv::Mat out;
        cv::GaussianBlur(in, out, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
        GrayImage result = GrayImage::bytes(mask.width, mask.height);
        for (int y = 0; y < mask.height; ++y)
            for (int x = 0; x < mask.width; ++x) {
                double v = std::clamp(double(out.at<float>(y, x)), 0.0, 1.0);
                v = v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
                result.u8[std::size_t(y * mask.width + x)] = std::uint8_t(std::lround(v * 255));
            }
        return result;
    };
    for (double sigma : {3.0, 9.5, 21.6, 40.0}) {
        auto mask = blobMask(sigma);
        ASSERT_TRUE(mask);
        GrayImage reference = exact(*mask, sigma);
        ASSERT_TRUE(SoftMask::blurInLinearLight(*mask, sigma));
        int worst = 0;
        for (std::size_t i = 0; i < mask->u8.size(); ++i)
            worst = std::max(worst, std::abs(int(mask->u8[i]) - int(reference.u8[i])));
        // The shortcut may differ from the exact Gaussian by at most two byte steps anywhere in
        // the mask.
        EXPECT_LE(worst, 2) << sigma;
    }
}

// Masks were once blurred through whole planes of reals: the mask in linear
// light, extended to whole blocks, area-averaged, blurred and resized back
// bilinearly by OpenCV. The blur through the blocks alone must give the same
// bytes, so that the exports of a book do not change.
TEST(SoftMask, WideBlursKeepTheBytesOfTheWholePlaneWay) {
    auto wholePlanes = [](const GrayImage &mask, double sigma) {
        auto linear = [](int byte) {
            float v = float(byte) / 255.0f;
            return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
        };
        auto sRGB = [](float v) {
            v = std::clamp(v, 0.0f, 1.0f);
            return v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1 / 2.4f) - 0.055f;
        };
        cv::Mat plane(mask.height, mask.width, CV_32F);
        for (int y = 0; y < mask.height; ++y)
            for (int x = 0; x < mask.width; ++x)
                plane.at<float>(y, x) = linear(mask.u8[std::size_t(y * mask.width + x)]);
        // Block factor f is the whole part of sigma / 4, at least 1: 8.3 gives 2, 12.7 gives 3, 17
        // gives 4, 21.6 gives 5 and 40 gives 10.
        int f = std::max(1, int(sigma / 4));
        cv::Mat padded, small;
        // Rows and columns are padded at the bottom and right up to a multiple of f. For sigma 8.3
        // the mask is 321 × 291, so one column and one row are added, giving 322 × 292.
        cv::copyMakeBorder(plane, padded, 0, (f - mask.height % f) % f, 0, (f - mask.width % f) % f,
                           cv::BORDER_REPLICATE);
        cv::resize(padded, small, cv::Size(padded.cols / f, padded.rows / f), 0, 0, cv::INTER_AREA);
        // The low-resolution deviation takes f² / 4 off the variance and scales by 1/f; for sigma
        // 8.3 and f 2 that is sqrt(68.89 − 1) / 2, about 4.12.
        double lowSigma = std::sqrt(sigma * sigma - double(f) * f / 4) / f;
        cv::GaussianBlur(small, small, cv::Size(0, 0), lowSigma, lowSigma, cv::BORDER_REPLICATE);
        cv::resize(small, padded, padded.size(), 0, 0, cv::INTER_LINEAR);
        GrayImage result = GrayImage::bytes(mask.width, mask.height);
        for (int y = 0; y < mask.height; ++y)
            for (int x = 0; x < mask.width; ++x) {
                float v = std::clamp(padded.at<float>(y, x), 0.0f, 1.0f);
                // Each linear value is rounded to one of 65536 sixteen-bit levels before its sRGB
                // conversion, and that rounding is part of the bytes to be matched.
                float code = float(std::size_t(v * 65535.0f + 0.5f)) / 65535.0f;
                result.u8[std::size_t(y * mask.width + x)] =
                    std::uint8_t(std::lround(sRGB(code) * 255.0f));
            }
        return result;
    };
    // Block factors from 2 to 10.
    for (double sigma : {8.3, 12.7, 17.0, 21.6, 40.0}) {
        auto mask = blobMask(sigma);
        ASSERT_TRUE(mask);
        GrayImage before = wholePlanes(*mask, sigma);
        ASSERT_TRUE(SoftMask::blurInLinearLight(*mask, sigma));
        // Equality is exact, byte for byte, unlike the two-step tolerance against the plain
        // Gaussian.
        EXPECT_EQ(mask->u8, before.u8) << sigma;
    }
}

TEST(Canvas, FillsThroughAMaskWhereItIsWhite) {
    // The mask has the rectangle's 20 × 10 size, one mask pixel per point, and is white only in
    // its left ten columns.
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
            // Black text on white: a pixel counts as ink when its red channel falls below half.
            bool ink = RGBAImage::red(image->at(x, y)) < 128;
            // The box around the line is drawn from its width, ascent and descent about the
            // baseline at (20, 40), with one pixel of slack on each side for antialiasing.
            bool inside = x >= 19 && x <= 21 + line->width && y >= 40 - line->ascent - 1 &&
                          y <= 40 + line->descent + 1;
            (inside ? inkInside : inkOutside) += ink ? 1 : 0;
        }
    EXPECT_GT(inkInside, 50);
    EXPECT_EQ(inkOutside, 0);
}

TEST(PDFWriter, WritesPagesOfTheirOwnSizesWithSelectableTextAndMetadata) {
    TempFolder folder;
    auto file = folder / "out.pdf";
    auto writer = PDFWriter::open(file, Size{300, 200}, "Der Bär — cover", "Talewick");
    Typesetter setter("Once upon a time", andika(18), TextColor{0, 0, 0, 1});
    auto line = setter.createLine(0, setter.length());
    Canvas &first = writer.beginPage(Size{300, 200});
    first.fill(Rect{0, 0, 300, 200}, white);
    first.drawLine(*line, "Once upon a time", 50, 60);
    // The second page has a size of its own and is left blank, yet must still count as a page.
    writer.beginPage(Size{621, 630});
    ASSERT_EQ(writer.finish(), std::error_code());

    auto document = PDFTextDocument::open(file);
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
    // The title holds characters outside ASCII and must read back unchanged as UTF-8 from the
    // document's info dictionary.
    EXPECT_EQ(info.getKey("/Title").getUTF8Value(), "Der Bär — cover");
    EXPECT_EQ(info.getKey("/Creator").getUTF8Value(), "Talewick");
}

TEST(PDFWriter, EmbedsJPEGBytesUnchanged) {
    TempFolder folder;
    auto bitmap = Bitmap::create(16, 8);
    ASSERT_TRUE(bitmap);
    bitmap->canvas().fill(Rect{0, 0, 16, 8}, TextColor{200 / 255.0, 120 / 255.0, 40 / 255.0, 1});
    auto jpeg = bitmap->jpeg(92);
    ASSERT_TRUE(jpeg);
    auto file = folder / "jpeg.pdf";
    auto writer = PDFWriter::open(file, Size{100, 50}, "t", "Talewick");
    EXPECT_TRUE(writer.beginPage(Size{100, 50}).drawJPEG(*jpeg, Rect{0, 0, 100, 50}));
    // Three arbitrary bytes are no JPEG: drawing them is refused, so the page gets no image.
    EXPECT_FALSE(writer.beginPage(Size{100, 50}).drawJPEG({1, 2, 3}, Rect{0, 0, 100, 50}));
    ASSERT_EQ(writer.finish(), std::error_code());

    QPDF pdf;
    pdf.processFile(file.c_str());
    int found = 0;
    // Every stream with a DCTDecode filter is counted; only the valid JPEG was drawn, so exactly
    // one must exist, and its raw data must equal the encoded bytes, not a re-encoding.
    for (QPDFObjectHandle &object : pdf.getAllObjects()) {
        if (!object.isStream() || !object.getDict().getKey("/Filter").isNameAndEquals("/DCTDecode"))
            continue;
        auto raw = object.getRawStreamData();
        std::vector<std::uint8_t> bytes(raw->getBuffer(), raw->getBuffer() + raw->getSize());
        EXPECT_EQ(bytes, *jpeg);
        EXPECT_EQ(object.getDict().getKey("/Width").getIntValue(), 16);
        ++found;
    }
    EXPECT_EQ(found, 1);
}

TEST(Bitmap, EncodesItsPixelsAsJPEGThatOtherCanvasesDrawDecoded) {
    auto source = Bitmap::create(32, 16);
    ASSERT_TRUE(source);
    {
        Canvas canvas = source->canvas();
        canvas.fill(Rect{0, 0, 16, 16}, red);
        canvas.fill(Rect{16, 0, 16, 16}, TextColor{0, 0, 1, 1});
    }
    auto jpeg = source->jpeg(92);
    ASSERT_TRUE(jpeg);
    auto decoded = ImageCodec::decode(*jpeg);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 32);
    // JPEG is lossy, so colours get eight steps of slack; samples lie mid-square, away from the
    // boundary between red and blue at x 16.
    EXPECT_NEAR(RGBAImage::red(decoded->at(4, 8)), 255, 8);
    EXPECT_NEAR(RGBAImage::blue(decoded->at(28, 8)), 255, 8);
    EXPECT_NEAR(RGBAImage::red(decoded->at(28, 8)), 0, 8);

    auto target = Bitmap::create(64, 32);
    ASSERT_TRUE(target);
    // The target is twice the source's size, so (8, 16) and (56, 16) fall on the same spots as (4,
    // 8) and (28, 8).
    EXPECT_TRUE(target->canvas().drawJPEG(*jpeg, Rect{0, 0, 64, 32}));
    auto image = target->image();
    EXPECT_NEAR(RGBAImage::red(image->at(8, 16)), 255, 8);
    EXPECT_NEAR(RGBAImage::blue(image->at(56, 16)), 255, 8);
}

// A file that cannot be created, or finished, is told with the system's
// reason; a device is never written into.
TEST(PDFWriter, ReportsFilesItCannotCreateOrCompleteWithTheReason) {
    TempFolder folder;
    auto openError = [](const std::filesystem::path &file) {
        try {
            PDFWriter::open(file, Size{10, 10}, "t", "Talewick");
        } catch (const std::system_error &error) {
            return error.code();
        }
        return std::error_code();
    };
    // A missing folder shows as the system's own error; /dev/full, a character device, is refused
    // as no regular file before anything is written.
    EXPECT_EQ(openError(folder / "missing" / "out.pdf"), std::errc::no_such_file_or_directory);
    EXPECT_EQ(openError("/dev/full"), FileSystem::errorCode(FileSystem::Refusal::notRegularFile));
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));

    // A file that may not grow past a few bytes: opening works, the failure
    // and its reason show when finishing, and nothing takes the file's place.
    auto file = folder / "out.pdf";
    auto writer = PDFWriter::open(file, Size{10, 10}, "t", "Talewick");
    writer.beginPage(Size{10, 10}).fill(Rect{0, 0, 10, 10}, red);
    std::error_code finished;
    {
        // The limit lasts only for this scope, so opening and drawing run without it and only the
        // writing done by finish meets the 64-byte ceiling.
        testing::FileSizeLimit limit(64);
        finished = writer.finish();
    }
    EXPECT_EQ(finished, std::errc::file_too_large);
    // After the failure the folder is empty: no partial PDF and no temporary file.
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

// A PDF takes the place of the earlier file only once it is whole: while it
// is written, and when it is dropped unfinished, the earlier file stays as
// it was and no temporary file is left beside it.
TEST(PDFWriter, AnUnfinishedPDFLeavesTheEarlierFileWhole) {
    TempFolder folder;
    auto file = folder / "book.pdf";
    std::ofstream(file) << "the earlier export";
    auto entries = [&] {
        return std::distance(std::filesystem::directory_iterator(folder.path()),
                             std::filesystem::directory_iterator());
    };
    {
        // The writer is dropped at the end of this scope without finish, which must leave the
        // earlier file and no temporary file.
        auto writer = PDFWriter::open(file, Size{10, 10}, "t", "Talewick");
        writer.beginPage(Size{10, 10}).fill(Rect{0, 0, 10, 10}, red);
        writer.endPage();
        EXPECT_EQ(testing::readFile(file), "the earlier export");
    }
    EXPECT_EQ(testing::readFile(file), "the earlier export");
    EXPECT_EQ(entries(), 1);

    auto writer = PDFWriter::open(file, Size{10, 10}, "t", "Talewick");
    writer.beginPage(Size{10, 10}).fill(Rect{0, 0, 10, 10}, red);
    // Once finished, the PDF takes the earlier file's place, and the folder still holds a single
    // entry.
    ASSERT_EQ(writer.finish(), std::error_code());
    EXPECT_TRUE(testing::readFile(file).starts_with("%PDF"));
    EXPECT_EQ(entries(), 1);
}

TEST(PNGFile, WritesRGBAndTellsCreateAndCompleteFailuresApart) {
    TempFolder folder;
    RGBAImage picture;
    picture.width = 3;
    picture.height = 2;
    picture.pixels = {RGBAImage::pack(255, 1, 2, 3),    RGBAImage::pack(255, 250, 0, 9),
                      RGBAImage::pack(255, 0, 0, 0),    RGBAImage::pack(255, 255, 255, 255),
                      RGBAImage::pack(255, 90, 80, 70), RGBAImage::pack(255, 7, 77, 177)};
    auto file = folder / "a.png";
    std::ofstream(file) << "old contents";
    // An existing file is overwritten, and decoding gives back all six pixels exactly.
    ASSERT_EQ(PNGFile::write(picture, file), PNGFile::Outcome::written);
    auto back = ImageCodec::decodeFile(file);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, picture);

    // A missing folder is a failure to create, and it is not made along the way.
    EXPECT_EQ(PNGFile::write(picture, folder / "missing" / "a.png"),
              PNGFile::Outcome::cannotCreate);
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
    // Run only where /dev/full exists: the write there is a failure to complete, and the device is
    // still in place afterwards.
    if (std::filesystem::exists("/dev/full")) {
        EXPECT_EQ(PNGFile::write(picture, "/dev/full"), PNGFile::Outcome::cannotComplete);
        EXPECT_TRUE(std::filesystem::exists("/dev/full"));
    }
}

} // namespace
} // namespace plumet
