#include "Export/ExporterSteps.hpp"
#include "Platform/PDFReader/PDFTextDocument.hpp"

#include "PlumetKit/Export/ExportFixtures.hpp"

#include <gtest/gtest.h>

namespace plumet {
namespace {

using namespace plumet::testing;
namespace fs = std::filesystem;

const std::uint32_t backColour = RGBAImage::pack(255, 0x22, 0x44, 0x66);

Book coverBook(int pages) {
    Book book = bookOf(pages);
    book.cover.backColor = "#224466";
    return book;
}

// The cover at 72 dpi: one background pixel per point of the wrap.
struct Cover {
    Exporter::Result result;
    RGBAImage background;
    std::optional<PDFTextDocument> document;
};

Cover exportCover(const Book &book, const TempFolder &folder, const std::string &lang = "en") {
    fs::path file = folder / "cover.pdf";
    Cover cover;
    cover.result = Exporter::cover(book, folder.path(), lang, file, 72);
    cover.background = *pageBackground(file, 0);
    cover.document = PDFTextDocument::open(file);
    return cover;
}

TEST(SpineWidth, CountsAtLeast24PagesAndAnEvenNumber) {
    EXPECT_DOUBLE_EQ(Exporter::spineWidth(10), 24 * 0.168984);
    EXPECT_DOUBLE_EQ(Exporter::spineWidth(0), 24 * 0.168984);
    EXPECT_DOUBLE_EQ(Exporter::spineWidth(31), 32 * 0.168984);
    EXPECT_DOUBLE_EQ(Exporter::spineWidth(80), 80 * 0.168984);
}

TEST(CoverExport, WrapsBackSpineAndFrontWithTheirMeasuresInTheNote) {
    TempFolder folder;
    Cover cover = exportCover(coverBook(10), folder);
    EXPECT_EQ(cover.result.pages, 1);
    EXPECT_EQ(cover.result.blankAdded, 0);
    EXPECT_EQ(cover.result.files, std::vector<fs::path>{folder / "cover.pdf"});
    ASSERT_EQ(cover.result.notes.size(), 1u);
    EXPECT_EQ(cover.result.notes[0],
              "Full wrap 17.306 × 8.75 in: back + spine 0.056 in (24 pages, colour paper) + front, "
              "0.125 in bleed. No spine text below 80 pages; the barcode box (2 × 1.2 in, back "
              "bottom right) is left clear.");
    ASSERT_TRUE(cover.document);
    EXPECT_EQ(cover.document->pageCount(), 1);
    EXPECT_NEAR(cover.document->mediaBox(0)->width(), 1246.055616, 1e-3);
    EXPECT_EQ(cover.document->mediaBox(0)->height(), 630);
    EXPECT_EQ(cover.background.width, 1246);
    EXPECT_EQ(cover.background.height, 630);

    Cover longer = exportCover(coverBook(31), folder);
    EXPECT_NE(longer.result.notes[0].find("back + spine 0.075 in (31 pages"), std::string::npos)
        << longer.result.notes[0];
}

TEST(CoverExport, ChoosesTheFrontPictureByTheCoverRules) {
    TempFolder folder;
    writePicture(folder / "images" / "page.png", red);
    writePicture(folder / "images" / "page-de.png", green);
    writePicture(folder / "images" / "other.png", blue);
    Book book = coverBook(10);
    book.languages = {"en", "de"};
    book.title["de"] = "Fuchs";
    Page &first = book.pages["p01"];
    first.image = "images/page.png";
    first.images["de"] = "images/page-de.png";

    struct Case {
        std::optional<std::string> front;
        std::string lang;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {std::nullopt, "en", red},                // the first page's picture
        {std::nullopt, "de", green},              // ... in the edition's own version
        {"images/page.png", "de", green},         // naming that page's picture means the page's
        {"images/other.png", "de", blue},         // another file is that file
        {"images/missing.png", "en", backColour}, // unreadable: the back colour shows
        {"../outside.png", "en", backColour},     // outside the book: no picture
    };
    writePicture(folder.path().parent_path() / "outside.png", red);
    for (const Case &c : cases) {
        book.cover.front = c.front;
        Cover cover = exportCover(book, folder, c.lang);
        // The front panel runs from x 625 (9 + 612 + 4.06) to the right edge.
        EXPECT_TRUE(looksLike(cover.background.at(935, 315), c.expected))
            << c.front.value_or("none") << " " << c.lang;
        // Nothing is drawn on the spine or the back.
        EXPECT_TRUE(looksLike(cover.background.at(623, 315), backColour));
        EXPECT_TRUE(looksLike(cover.background.at(300, 315), backColour));
    }
    fs::remove(folder.path().parent_path() / "outside.png");
}

TEST(CoverExport, CropsPicturesEquallyToFillTheirPanel) {
    TempFolder folder;
    // A wide picture for the back, red left half and blue right half, and a
    // tall one for the front, red top half and blue bottom half: cut equally
    // at both ends, each keeps its halves' boundary on the panel's centre line.
    RGBAImage wide{300, 100, {}};
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 300; ++x)
            wide.pixels.push_back(x < 150 ? red : blue);
    RGBAImage tall{100, 300, {}};
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 100; ++x)
            tall.pixels.push_back(y < 150 ? red : blue);
    Exporter::writePNG(wide, folder / "wide.png");
    Exporter::writePNG(tall, folder / "tall.png");
    Book book = coverBook(10);
    book.cover.back = "wide.png";
    book.cover.front = "tall.png";
    Cover cover = exportCover(book, folder);
    // Back panel x 0 … 621, centre 310.5; the spine starts at 621.
    EXPECT_TRUE(looksLike(cover.background.at(2, 315), red));
    EXPECT_TRUE(looksLike(cover.background.at(306, 315), red));
    EXPECT_TRUE(looksLike(cover.background.at(315, 315), blue));
    EXPECT_TRUE(looksLike(cover.background.at(618, 315), blue));
    EXPECT_TRUE(looksLike(cover.background.at(623, 315), backColour)); // clipped to the panel
    // Front panel y 0 … 630, centre 315.
    EXPECT_TRUE(looksLike(cover.background.at(935, 2), red));
    EXPECT_TRUE(looksLike(cover.background.at(935, 310), red));
    EXPECT_TRUE(looksLike(cover.background.at(935, 320), blue));
    EXPECT_TRUE(looksLike(cover.background.at(935, 627), blue));
}

TEST(CoverExport, SetsTheBackTextAboveTheBarcodeInACloud) {
    TempFolder folder;
    Book book = coverBook(10);
    book.cover.backText["en"] = "A fox finds a seed.\n\nWhat will it grow into?";
    Cover cover = exportCover(book, folder);
    ASSERT_EQ(cover.result.notes.size(), 1u);
    auto lines = cover.document->lines(0);
    ASSERT_TRUE(lines);
    ASSERT_GE(lines->size(), 2u);
    EXPECT_EQ((*lines)[0].text, "A fox finds a seed.");
    for (const PDFTextLine &line : *lines) {
        // Centred in the back text box (x 54 … 576) and inside it.
        EXPECT_GE(line.rect.minX, 54);
        EXPECT_LE(line.rect.maxX, 576);
        EXPECT_NEAR((line.rect.minX + line.rect.maxX) / 2, 315, 2);
        // No line below the box's bottom at y = H − 122.4 from the wrap's top.
        EXPECT_GT(line.rect.minY, 630 - (612 - 122.4) - 1);
    }
    // The cloud is painted behind the text, light over the dark back colour.
    double top = 630 - (*lines)[0].rect.maxY;
    EXPECT_TRUE(
        looksLike(cover.background.at(315, int(top) + 2), RGBAImage::pack(255, 255, 249, 237), 20));

    std::string longText;
    for (int i = 0; i < 200; ++i)
        longText += "The fox walks on and on through the long grass. ";
    book.cover.backText["en"] = longText;
    Cover overflowing = exportCover(book, folder);
    ASSERT_EQ(overflowing.result.notes.size(), 2u);
    EXPECT_EQ(overflowing.result.notes[1], "The back cover text does not fit; shorten it.");
    auto overflowLines = overflowing.document->lines(0);
    ASSERT_TRUE(overflowLines && !overflowLines->empty());
    for (const PDFTextLine &line : *overflowLines)
        EXPECT_GT(line.rect.minY, 630 - (612 - 122.4) - 1);

    book.cover.backText["en"] = "";
    Cover empty = exportCover(book, folder);
    EXPECT_EQ(empty.result.notes.size(), 1u);
    EXPECT_TRUE(empty.document->lines(0)->empty());
    EXPECT_TRUE(looksLike(empty.background.at(315, 100), backColour));
}

} // namespace
} // namespace plumet
