/*
 * Tests scanPictures, which walks a page's content and the form XObjects it calls to find each
 * image drawn, along with the rectangle it covers. scan() builds a minimal one-page PDF with the
 * given content stream and XObjects, writes it to a temporary folder and opens it. The checks
 * cover transform tracking, nesting limits, which XObjects are skipped, which picture keeps its
 * bytes, the draw cap, and conversion of raw and JPEG 2000 samples to PNG. detectTrim and trimNote
 * are tested here too.
 */
#include "Import/PDFImporter.hpp"

#include "Platform/ImageCodec/ImageCodec.hpp"
#include "Platform/PDFReader/PDFDocument.hpp"

#include "PlumetKit/TestSupport/JPEG2000Writer.hpp"
#include "PlumetKit/TestSupport/PDFFixtures.hpp"

#include <gtest/gtest.h>

namespace plumet {
namespace {

using PDFImporter::PlacedImage;
using testing::RawPDF;
using testing::TempFolder;

// A short byte string passed through unchanged; tests compare the kept bytes against it.
const std::string fakeJPEG = "\xFF\xD8\xFF\xE0 a picture \xFF\xD9";

// A DCTDecode image XObject, 4 × 4 pixels unless given otherwise, whose bytes the importer keeps
// as they are.
std::string jpegImage(int w = 4, int h = 4, const std::string &bytes = fakeJPEG) {
    return RawPDF::stream("/Type /XObject /Subtype /Image /Width " + std::to_string(w) +
                              " /Height " + std::to_string(h) +
                              " /BitsPerComponent 8 /ColorSpace /DeviceRGB /Filter /DCTDecode",
                          bytes);
}

// Image XObject with caller-supplied dictionary entries and sample bytes, for checking decoding
// and rejection rules.
std::string rawImage(int w, int h, const std::string &entries, const std::string &samples) {
    return RawPDF::stream("/Type /XObject /Subtype /Image /Width " + std::to_string(w) +
                              " /Height " + std::to_string(h) + " " + entries,
                          samples);
}

// Form XObject with a fixed bounding box; entries can add /Matrix and /Resources.
std::string form(const std::string &entries, const std::string &content) {
    return RawPDF::stream("/Type /XObject /Subtype /Form /BBox [0 0 1000 1000] " + entries,
                          content);
}

// A one-page PDF whose page draws `content` with the named XObjects; each
// XObject body may refer to the others as "@Name" (replaced by its reference).
std::vector<PlacedImage> scan(const std::string &content,
                              const std::vector<std::pair<std::string, std::string>> &xobjects) {
    RawPDF pdf;
    // The Catalog becomes object 1 and Pages object 2, matching the "2 0 R" and "3 0 R" references
    // written by hand.
    pdf.add("<< /Type /Catalog /Pages 2 0 R >>");
    pdf.add("<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 612 792] >>");
    // Reserved before anything else so the page gets number 3, as /Kids expects.
    int page = pdf.reserve();
    int contents = pdf.add(RawPDF::stream("", content));
    std::map<std::string, int> numbers;
    for (const auto &xobject : xobjects)
        numbers[xobject.first] = pdf.reserve();
    auto resolve = [&](std::string body) {
        for (const auto &[name, number] : numbers) {
            std::string ref = std::to_string(number) + " 0 R";
            // The trailing space in the search keeps "@F1" from matching inside "@F10". Each
            // replacement removes the match, so the search restarts from the beginning.
            for (auto at = body.find("@" + name + " "); at != std::string::npos;
                 at = body.find("@" + name + " "))
                body.replace(at, name.size() + 1, ref);
        }
        return body;
    };
    std::string dict;
    for (const auto &[name, body] : xobjects) {
        pdf.set(numbers[name], resolve(body));
        dict += "/" + name + " " + std::to_string(numbers[name]) + " 0 R ";
    }
    // The page's resources list every XObject, even those reached only through forms.
    pdf.set(page, "<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(contents) +
                      " 0 R /Resources << /XObject << " + dict + ">> >> >>");
    TempFolder folder;
    pdf.write(folder / "scan.pdf");
    auto document = PDFDocument::open(folder / "scan.pdf");
    // A PDF that fails to open would otherwise look like an empty scan, so it throws instead.
    if (!document)
        throw std::runtime_error("test PDF does not open");
    return PDFImporter::scanPictures(*document, 1);
}

// Keeps just the rectangles, in draw order, for comparison.
std::vector<PDFRect> rects(const std::vector<PlacedImage> &images) {
    std::vector<PDFRect> out;
    for (const auto &image : images)
        out.push_back(image.rect);
    return out;
}

TEST(PDFTrim, DetectsTheTrimAndWhereItLiesOnThePage) {
    struct Case {
        double w, h;
        const char *id;
        double x, y;
    };
    // Offsets are half the excess over the trim. For 630 × 810 against Letter (612 × 792), that is
    // 9 each way. For 621 × 810, it is 4.5 and 9. For 603 × 450 against 594 × 432, it is 4.5 and
    // 9. A size within the tolerance gets no offset. A size with no row falls back to square-8.5
    // when nearly square and to Letter otherwise.
    const Case cases[] = {
        {612, 792, "letter", 0, 0},        {630, 810, "letter", 9, 9}, // bleed on all sides
        {621, 810, "letter", 4.5, 9},   // bleed outside and at top and bottom
        {613.5, 790, "letter", 0, 0},   // within the tolerance
        {612, 612, "square-8.5", 0, 0}, // first of the table
        {594, 594, "square-8.25", 0, 0},   {603, 450, "landscape-8.25x6", 4.5, 9},
        {576, 720, "portrait-8x10", 0, 0}, {595.44, 841.68, "a4", 0, 0},
        {600, 610, "square-8.5", 0, 0}, // no row, nearly square
        {500, 800, "letter", 0, 0},     // no row at all
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        PDFImporter::TrimDetection found = PDFImporter::detectTrim(Size{c.w, c.h});
        EXPECT_EQ(found.trim.id, c.id);
        EXPECT_DOUBLE_EQ(found.offsetX, c.x);
        EXPECT_DOUBLE_EQ(found.offsetY, c.y);
    }
    // Page sizes in the note drop their fractions: 630.9 × 810.2 reads 630×810.
    EXPECT_EQ(PDFImporter::trimNote(Size{630.9, 810.2}, TrimSize::named("letter"), 32),
              "Page 630\u00D7810 pt \u2192 trim 8.5 \u00D7 11 in (portrait), 32 pages.");
}

TEST(PDFPictureScan, PicturesArePlacedByTheTransformsInForce) {
    struct Case {
        const char *what;
        std::string content;
        std::vector<PDFRect> expected;
    };
    // The unit square is mapped by the current matrix. In the rotated case, [0 100 −200 0 300 0]
    // sends the corners to (300,0), (300,100), (100,0) and (100,100), giving 100..300 by 0..100.
    // In the last case, the three operands fill the matrix's last three entries and the rest are
    // 0. (1,0) then maps to (0,0) and (0,1) to (0,1), so the square shrinks to x 0, y 0..1.
    const std::vector<Case> cases = {
        {"scaled and moved",
         "q 200 0 0 100 50 60 cm /Im Do Q /Im Do",
         {{50, 60, 250, 160}, {0, 0, 1, 1}}},
        {"concatenated", "q 1 0 0 1 10 20 cm 2 0 0 3 0 0 cm /Im Do Q", {{10, 20, 12, 23}}},
        {"rotated", "0 100 -200 0 300 0 cm /Im Do", {{100, 0, 300, 100}}},
        {"Q without q keeps the base transform", "10 0 0 10 5 5 cm Q Q /Im Do", {{5, 5, 15, 15}}},
        {"missing operands count as 0", "q 1 0 0 cm /Im Do Q", {{0, 0, 0, 1}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(rects(scan(c.content, {{"Im", jpegImage()}})), c.expected);
    }
}

TEST(PDFPictureScan, FormsAreEnteredWithTheirMatricesUpToSixLevels) {
    // The page moves up 50, form A right 100, form B doubles, the image is 10 wide.
    auto nested = scan("1 0 0 1 0 50 cm /A Do",
                       {{"A", form("/Matrix [1 0 0 1 100 0] /Resources << /XObject << /B @B "
                                   ">> >>",
                                   "/B Do")},
                        {"B", form("/Matrix [2 0 0 2 0 0]", "10 0 0 10 0 0 cm /Im Do")},
                        {"Im", jpegImage()}});
    // The unit square is scaled by 10, doubled by B, moved 100 by A, then moved up 50 by the page:
    // x 100..120, y 50..70.
    EXPECT_EQ(rects(nested), (std::vector<PDFRect>{{100, 50, 120, 70}}));

    // A chain of forms F1 → F2 → … with the image drawn in the last one.
    auto chain = [](int forms) {
        std::vector<std::pair<std::string, std::string>> xobjects{{"Im", jpegImage()}};
        for (int i = 1; i <= forms; ++i) {
            // Names appended, not "F" + std::string: GCC 12 warns of an
            // overlapping copy there (-Wrestrict), which it is not.
            std::string name = "F";
            name += std::to_string(i);
            std::string next = "/Im Do";
            // Every form but the last draws the next one; the last draws the image.
            if (i < forms) {
                next = "/F";
                next += std::to_string(i + 1) + " Do";
            }
            xobjects.push_back({name, form("/Matrix [1 0 0 1 1 0]", next)});
        }
        return scan("/F1 Do", xobjects);
    };
    // Six forms each move right 1, so the square lands at 6..7. A seventh level is beyond the
    // limit, and nothing is found.
    EXPECT_EQ(rects(chain(6)), (std::vector<PDFRect>{{6, 0, 7, 1}}));
    EXPECT_TRUE(chain(7).empty());

    // A form that draws itself stops at the depth limit.
    EXPECT_TRUE(scan("/F Do", {{"F", form("", "/F Do")}}).empty());

    // A form with more "Q" than "q" empties the stack: what follows is drawn
    // with the identity.
    EXPECT_EQ(
        rects(scan("5 0 0 5 0 0 cm /F Do /Im Do", {{"F", form("", "Q Q")}, {"Im", jpegImage()}})),
        (std::vector<PDFRect>{{0, 0, 1, 1}}));
}

TEST(PDFPictureScan, WhatIsNotADrawablePictureIsIgnored) {
    const std::vector<std::pair<std::string, std::string>> xobjects = {
        {"Im", jpegImage()},
        {"Dict", "<< /Subtype /Image /Width 1 /Height 1 >>"},
        {"PS", RawPDF::stream("/Type /XObject /Subtype /PS", "stuff")},
        {"Empty", RawPDF::stream("/Type /XObject /Subtype /Image /Width 1 /Height 1 "
                                 "/Filter /DCTDecode",
                                 "")},
        {"Deep", rawImage(1, 1, "/BitsPerComponent 16 /ColorSpace /DeviceGray", "ab")},
        {"Odd", rawImage(2, 1, "/BitsPerComponent 8 /ColorSpace /DeviceGray", "abcd")},
        {"Zero", rawImage(0, 1, "/BitsPerComponent 8", "abcd")},
        {"Fax", RawPDF::stream("/Subtype /Image /Width 1 /Height 1 /Filter /CCITTFaxDecode", "x")},
    };
    // "Missing" is not in the resources, and "5 Do" has a number where a name should be. The
    // others fail, in order, for being no stream, having subtype PS, having no data, using 16
    // bits, having four bytes where 2 × 1 gray at 8 bits makes two, having width 0, and using the
    // fax filter.
    for (const char *name : {"Missing", "Dict", "PS", "Empty", "Deep", "Odd", "Zero", "Fax"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(scan(std::string("/") + name + " Do 5 Do", xobjects).empty());
    }
}

TEST(PDFPictureScan, OnlyTheLargestPictureKeepsItsBytes) {
    const std::vector<std::pair<std::string, std::string>> xobjects = {
        {"A", jpegImage(4, 4, fakeJPEG + "A")},
        {"B", jpegImage(4, 4, fakeJPEG + "B")},
    };
    // A covers 100 square units; B and the second A cover 400 each.
    auto found = scan("q 10 0 0 10 0 0 cm /A Do Q q 20 0 0 20 0 0 cm /B Do Q "
                      "q 20 0 0 20 50 50 cm /A Do Q",
                      xobjects);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_TRUE(found[0].data.empty());
    EXPECT_EQ(std::string(found[1].data.begin(), found[1].data.end()), fakeJPEG + "B");
    EXPECT_TRUE(found[2].data.empty()); // as large, but not larger
    EXPECT_TRUE(found[1].isJPEG);
    EXPECT_EQ(found[1].pixelsWidth, 4);
}

TEST(PDFPictureScan, DrawsPerPageAreBounded) {
    std::string content;
    for (int i = 0; i < PDFImporter::maxDrawsPerPage + 50; ++i)
        content += "/Im Do\n";
    EXPECT_EQ(scan(content, {{"Im", jpegImage()}}).size(),
              std::size_t(PDFImporter::maxDrawsPerPage));
}

std::optional<RGBAImage> decodedPicture(const PlacedImage &image) {
    return ImageCodec::decode(image.data);
}

// An opaque pixel; pack takes alpha first.
std::uint32_t rgb(int r, int g, int b) {
    return RGBAImage::pack(255, std::uint8_t(r), std::uint8_t(g), std::uint8_t(b));
}

TEST(PDFPictureScan, RawAndJPEG2000PicturesBecomePNG) {
    struct Case {
        const char *what;
        std::string entries;
        std::string samples;
        std::vector<std::uint32_t> expected; // 2 × 1 pixels
    };
    // Without BitsPerComponent, two bytes for two pixels give 8 bits. Decode [1 0] turns 16 into
    // 255 − 16 = 239. In the beyond-table case, index 7 is past the highest index 1, and the
    // expected pixel is the table's last entry.
    const std::vector<Case> cases = {
        {"gray",
         "/BitsPerComponent 8 /ColorSpace /DeviceGray",
         "\x10\xF0",
         {rgb(16, 16, 16), rgb(240, 240, 240)}},
        {"gray read from the byte count",
         "/ColorSpace /CalGray",
         "\x10\xF0",
         {rgb(16, 16, 16), rgb(240, 240, 240)}},
        {"inverted gray",
         "/BitsPerComponent 8 /ColorSpace /DeviceGray /Decode [1 0]",
         "\x10\xF0",
         {rgb(239, 239, 239), rgb(15, 15, 15)}},
        {"rgb",
         "/BitsPerComponent 8 /ColorSpace /DeviceRGB",
         "\x01\x02\x03\xFA\xFB\xFC",
         {rgb(1, 2, 3), rgb(250, 251, 252)}},
        {"cmyk",
         "/BitsPerComponent 8 /ColorSpace /DeviceCMYK",
         std::string("\x00\x00\x00\x00\xFF\x00\x00\x00", 8),
         {rgb(255, 255, 255), rgb(0, 255, 255)}},
        {"indexed",
         "/BitsPerComponent 8 /ColorSpace [/Indexed /DeviceRGB 1 <FF0000 0000FF>]",
         std::string("\x01\x00", 2),
         {rgb(0, 0, 255), rgb(255, 0, 0)}},
        {"indexed beyond its table",
         "/ColorSpace [/Indexed /DeviceRGB 1 <FF0000 00FF00>]",
         std::string("\x07\x00", 2),
         {rgb(0, 255, 0), rgb(255, 0, 0)}},
        {"indexed gray",
         "/ColorSpace [/Indexed /DeviceGray 1 <20 E0>]",
         std::string("\x01\x00", 2),
         {rgb(224, 224, 224), rgb(32, 32, 32)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto found = scan("/Im Do", {{"Im", rawImage(2, 1, c.entries, c.samples)}});
        ASSERT_EQ(found.size(), 1u);
        EXPECT_FALSE(found[0].isJPEG);
        auto picture = decodedPicture(found[0]);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->pixels, c.expected);
    }

    RGBAImage source{2, 1, {rgb(10, 20, 30), rgb(200, 100, 50)}};
    // The helper's JPEG 2000 data must come back as a PNG with the same pixels.
    std::vector<std::uint8_t> jpx = testing::writeJPEG2000(source, false, true);
    auto found = scan("/Im Do", {{"Im", RawPDF::stream("/Type /XObject /Subtype /Image /Width 2 "
                                                       "/Height 1 /Filter /JPXDecode",
                                                       std::string(jpx.begin(), jpx.end()))}});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_FALSE(found[0].isJPEG);
    auto picture = decodedPicture(found[0]);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->pixels, source.pixels);
}

TEST(PDFPictureScan, ImageDataIsCappedByItsDeclaredSize) {
    // 1 × 1 declared, a megabyte of samples inflated from a few bytes.
    std::string bomb = testing::flate(std::string(1 << 20, '\x7F'));
    auto found = scan("/Im Do", {{"Im", rawImage(1, 1,
                                                 "/BitsPerComponent 8 /ColorSpace /DeviceGray "
                                                 "/Filter /FlateDecode",
                                                 bomb)}});
    // A 1 × 1 gray image at 8 bits allows one byte, so inflating a megabyte exceeds the cap and
    // the picture is dropped.
    EXPECT_TRUE(found.empty());
}

} // namespace
} // namespace plumet
