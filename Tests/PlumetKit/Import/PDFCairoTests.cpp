// A PDF written by cairo, the way exported books are written: pictures and
// text come back from it as the import needs them.

#include "Import/PDFImporter.hpp"

#include "Platform/ImageCodec/CairoImage.hpp"
#include "Platform/ImageCodec/ImageCodec.hpp"
#include "Platform/PDFReader/PDFDocument.hpp"
#include "Platform/PDFReader/PDFTextDocument.hpp"

#include "PlumetKit/TestSupport/PDFFixtures.hpp"

#include <cairo-pdf.h>
#include <cairo.h>
#include <gtest/gtest.h>

namespace plumet {
namespace {

using testing::TempFolder;

// 621 is letter's 612 plus 9 points, and 810 is 792 plus 18. detectTrim's offsetX of 4.5 below is
// half of those 9 points.
const double pageW = 621; // letter with bleed on the outer side, top and bottom
const double pageH = 810;

// The pixels are scaled so that the picture spans width points across and the whole page height
// down, starting at x. Save and restore keep this transform from reaching the text drawn
// afterwards.
void drawPicture(cairo_t *cr, cairo_surface_t *picture, int pixelsW, int pixelsH, double x,
                 double width) {
    cairo_save(cr);
    cairo_translate(cr, x, 0);
    cairo_scale(cr, width / pixelsW, pageH / pixelsH);
    cairo_set_source_surface(cr, picture, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
}

// The face is selected on every call because the weight changes between lines. baseline is
// measured down from the top, in cairo's space.
void drawText(cairo_t *cr, const char *text, double x, double baseline, double size, bool bold) {
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_move_to(cr, x, baseline);
    cairo_show_text(cr, text);
}

TEST(PDFImportFromCairo, PicturesAndTextOfAnExportedBook) {
    TempFolder folder;
    std::string jpeg =
        testing::readFile(std::string(PLUMET_EXAMPLES_DIR) + "/a-tiny-seed/images/02.jpg");
    std::vector<std::uint8_t> bytes(jpeg.begin(), jpeg.end());
    auto pixels = ImageCodec::decode(bytes);
    ASSERT_TRUE(pixels);
    // The decoded pixels make the cairo surface. The JPEG bytes are attached as mime data so that
    // the PDF embeds the file unchanged.
    auto shared = std::make_shared<const RGBAImage>(*pixels);
    CairoSurfacePtr picture = makeCairoSurface(shared);
    // cairo embeds the JPEG file itself when it is given as the surface's data.
    auto *kept = new std::string(jpeg);
    cairo_surface_set_mime_data(
        picture.get(), CAIRO_MIME_TYPE_JPEG, reinterpret_cast<const unsigned char *>(kept->data()),
        kept->size(), [](void *p) { delete static_cast<std::string *>(p); }, kept);

    cairo_surface_t *pdf = cairo_pdf_surface_create((folder / "book.pdf").c_str(), pageW, pageH);
    cairo_t *cr = cairo_create(pdf);
    // Page 1: a full-page picture, a heading and two lines of body text.
    drawPicture(cr, picture.get(), pixels->width, pixels->height, 0, pageW);
    drawText(cr, "The Tiny Seed", 72, 100, 24, true);
    drawText(cr, "A tiny seed flew over the hills and over the", 72, 160, 16, false);
    drawText(cr, "sea, far away from home.", 72, 180, 16, false);
    cairo_show_page(cr);
    // Pages 2 and 3: one picture across both.
    drawPicture(cr, picture.get(), pixels->width, pixels->height, 0, 2 * pageW);
    cairo_show_page(cr);
    drawPicture(cr, picture.get(), pixels->width, pixels->height, -pageW, 2 * pageW);
    cairo_show_page(cr);
    cairo_destroy(cr);
    // Finishing flushes the PDF to the file; the status is checked before the file is opened for
    // reading.
    cairo_surface_finish(pdf);
    ASSERT_EQ(cairo_surface_status(pdf), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(pdf);

    auto document = PDFDocument::open(folder / "book.pdf");
    ASSERT_TRUE(document);
    ASSERT_EQ(document->pageCount(), 3);
    // Pages here are counted from 1; the loop below runs k from 1 to 3.
    PDFRect box = PDFDocument::mediaBox(*document->page(1));
    auto trim = PDFImporter::detectTrim(Size{box.width(), box.height()});
    EXPECT_EQ(trim.trim.id, "letter");
    EXPECT_DOUBLE_EQ(trim.offsetX, 4.5);

    std::filesystem::create_directory(folder / "images");
    PDFImporter::PictureIndex index;
    std::vector<std::string> notes;
    std::vector<Page> pages;
    // Each page holds exactly one picture, and each is the same JPEG, found as a JPEG at its full
    // pixel width.
    for (int k = 1; k <= 3; ++k) {
        auto found = PDFImporter::scanPictures(*document, k);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_TRUE(found[0].isJPEG);
        EXPECT_EQ(found[0].pixelsWidth, pixels->width);
        pages.push_back(PDFImporter::picturePage(
            k, found, PDFDocument::mediaBox(*document->page(k)), folder.path(), index, notes));
    }
    // The reported rect is the picture's whole drawn width, 2 × 621 = 1242 points, not the part
    // the page shows.
    EXPECT_NEAR(PDFImporter::scanPictures(*document, 2)[0].rect.width(), 2 * pageW, 0.01);
    EXPECT_EQ(pages[0].image, "images/p01.jpg");
    // The shared index finds the same bytes again, so page 2 reuses p01.jpg; the single index
    // entry and the unchanged file confirm it.
    EXPECT_EQ(pages[1].image, "images/p01.jpg"); // the same bytes, written once
    // Only the left page of the pair suggests a spread; page 3, showing the right half, does not.
    EXPECT_TRUE(pages[1].spreadSuggested);
    EXPECT_FALSE(pages[2].spreadSuggested);
    EXPECT_EQ(index.size(), 1u);
    EXPECT_EQ(testing::readFile(folder / "images/p01.jpg"), jpeg);
    EXPECT_TRUE(notes.empty());

    auto text = PDFTextDocument::open(folder / "book.pdf");
    ASSERT_TRUE(text);
    // The text document counts pages from 0, so 0 is the first page.
    auto lines = PDFImporter::textLines(*text, 0);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[0].bold);
    EXPECT_NEAR(lines[0].size, 24, 0.01);
    EXPECT_NEAR(lines[1].size, 16, 0.01);
    // cairo's y runs down from the top; the lines come back in user space.
    EXPECT_NEAR(lines[1].rect.maxY, pageH - 160 + 16 * 0.76, 4);
    // The bold 24-point line becomes a "# " heading, and the two body lines join into one
    // paragraph after a blank line, all in a single group.
    auto groups = PDFImporter::blocks(lines);
    std::vector<std::string> texts;
    for (const auto &group : groups)
        texts.push_back(group.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"# The Tiny Seed\n\nA tiny seed flew over the hills "
                                               "and over the sea, far away from home."}));
    // Page 2 carries only the picture, so it yields no lines.
    EXPECT_TRUE(PDFImporter::textLines(*text, 1).empty());
}

} // namespace
} // namespace plumet
