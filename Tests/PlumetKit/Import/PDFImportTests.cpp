// The whole import, from a PDF written by cairo to the book and its notes.

#include "Import/PDFImporter.hpp"

#include "Model/CommandError.hpp"
#include "Platform/ImageCodec/ImageCodec.hpp"

#include "PlumetKit/TestSupport/CairoBookPDF.hpp"
#include "PlumetKit/TestSupport/PDFFixtures.hpp"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <turbojpeg.h>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using testing::CairoBookPDF;
using ::testing::ElementsAre;
using testing::TempFolder;

// Returns the CommandError message, or "no error" if the import succeeds. Any other exception
// escapes and fails the test.
std::string failure(const fs::path &pdf, const fs::path &into) {
    try {
        PDFImporter::importPDF(pdf, into);
    } catch (const CommandError &error) {
        return error.message();
    }
    return "no error";
}

// Four letter pages: a heading and body text on a white picture; a dark
// two-page picture across pages 2 and 3 with text on both, page 3 with a
// caption far to the side; an empty last page.
void writeFoxStory(const fs::path &file) {
    // The white and the dark picture differ in lightness, which later decides how far each page's
    // text place reaches.
    auto white = CairoBookPDF::plain(0xFFFFFF);
    auto dark = CairoBookPDF::plain(0x202020, 120, 80);
    CairoBookPDF pdf(file, 612, 792);
    pdf.picture(white, 0, 612);
    // The heading is 24-point bold and the body is 15.8 point; the notes later give 15.5 pt as the
    // book's size.
    pdf.text("Der kleine Fuchs", 72, 520, 24, true);
    pdf.text("Es war einmal ein kleiner Fuchs, der am", 72, 560, 15.8);
    pdf.text("Rand des großen Waldes wohnte und jeden", 72, 580, 15.8);
    pdf.text("Morgen den Vögeln beim Singen zuhörte.", 72, 600, 15.8);
    pdf.nextPage();
    // The dark picture is twice the page width, starting at 0 here and at −612 on the next page,
    // so the two pages share it.
    pdf.picture(dark, 0, 1224);
    pdf.text("Eines Tages fand er im hohen Gras einen", 72, 100, 15.8);
    pdf.text("glänzenden Stein, der wie die Sonne war.", 72, 120, 15.8);
    pdf.nextPage();
    pdf.picture(dark, -612, 1224);
    pdf.text("Er trug ihn nach Hause und zeigte ihn", 72, 100, 15.8);
    pdf.text("stolz seiner Mutter und seinen Brüdern.", 72, 120, 15.8);
    // A 10-point line at x 420, y 700 lies far from the body text and becomes a block of its own.
    pdf.text("Das Ende naht bald", 420, 700, 10);
    pdf.nextPage();
    // The page opened by the last nextPage gets nothing, so page 4 stays empty.
    pdf.finish();
}

TEST(PDFImport, BuildsTheBookAndItsNotesInOrder) {
    TempFolder folder;
    writeFoxStory(folder / "fuchs-geschichte.pdf");
    fs::path into = folder / "Fox.twik";
    // The book comes back in the report; into receives only the picture files.
    auto report = PDFImporter::importPDF(folder / "fuchs-geschichte.pdf", into);

    // The notes keep this order: page size and trim, language, pages without pictures, text size,
    // counts, then wide pictures to confirm.
    EXPECT_THAT(report.notes,
                ElementsAre("Page 612×792 pt → trim 8.5 × 11 in (portrait), 4 pages.",
                            "Language: German.", "Page 4: no picture found.",
                            "Text size 15.5 pt for the whole book (the size the original "
                            "mostly used).",
                            "3 pages with text, 53 words; 2 distinct pictures.",
                            "1 wide picture(s) span two pages: confirm each as a "
                            "two-page picture in the "
                            "Check panel."));

    const Book &book = report.book;
    EXPECT_EQ(book.trim.id, "letter");
    EXPECT_THAT(book.languages, ElementsAre("de"));
    EXPECT_EQ(book.title, (TextMap{{"de", "fuchs-geschichte"}}));
    EXPECT_EQ(book.style.size, 15.5);
    // Page ids are "p" plus a two-digit number, in page order.
    EXPECT_THAT(book.order, ElementsAre("p01", "p02", "p03", "p04"));
    EXPECT_EQ(book.cover.front, "images/p01.png");

    const Page &first = book.pages.at("p01");
    EXPECT_EQ(first.image, "images/p01.png");
    // Page 1's lines, 520 to 600 points down a 792-point page, lie low on it, so its template is
    // bottom. Page 2's lines at 100 to 120 give top.
    EXPECT_EQ(first.pageTemplate, Template::bottom);
    ASSERT_EQ(first.blocks.size(), 1u);
    EXPECT_EQ(first.blocks[0].id, "text");
    EXPECT_EQ(first.blocks[0].fit, Fit::automatic);
    EXPECT_EQ(first.blocks[0].text,
              (TextMap{{"de", "# Der kleine Fuchs\n\nEs war einmal ein kleiner Fuchs, der am Rand "
                              "des großen Waldes wohnte und jeden Morgen den Vögeln beim Singen "
                              "zuhörte."}}));
    // On white the text place reaches over the light picture: 10 % of the
    // page width beside the text (72 pt from the edge) and 8 % of its height
    // below the last line.
    const NRect &light = first.blocks[0].zone;
    // The right edge must pass (72 + 300) / 612 + 0.08 ≈ 0.688, and the bottom must pass 600 / 792
    // + 0.07 ≈ 0.828.
    EXPECT_LT(light.x, 0.03);
    EXPECT_GT(light.x + light.w, (72 + 300.0) / 612 + 0.08);
    EXPECT_GT(light.y + light.h, 600.0 / 792 + 0.07);

    const Page &left = book.pages.at("p02");
    const Page &right = book.pages.at("p03");
    // Both halves point at one file named after both pages.
    EXPECT_EQ(left.image, "images/p02-03.png");
    EXPECT_EQ(right.image, "images/p02-03.png");
    EXPECT_TRUE(left.spreadSuggested);
    EXPECT_FALSE(right.spreadSuggested);
    EXPECT_EQ(left.spread, SpreadSide::left);
    EXPECT_EQ(right.spread, SpreadSide::right);
    EXPECT_EQ(left.pageTemplate, Template::top);
    ASSERT_EQ(left.blocks.size(), 1u);
    // On dark the text place is the text grown by 12 points.
    EXPECT_NEAR(left.blocks[0].zone.x, (72 - 12) / 612.0, 0.002);

    ASSERT_EQ(right.blocks.size(), 2u);
    // With more than one block on a page the ids are numbered; a lone block is just "text", as on
    // page 1.
    EXPECT_EQ(right.blocks[0].id, "text1");
    EXPECT_EQ(right.blocks[1].id, "text2");
    EXPECT_EQ(right.blocks[1].text, (TextMap{{"de", "Das Ende naht bald"}}));
    // The caption set 700 points down a 792-point page (≈ 0.88) gives a zone starting below 0.8.
    EXPECT_GT(right.blocks[1].zone.y, 0.8);

    const Page &empty = book.pages.at("p04");
    // The empty page is a default Page with only its id and the picture template: no image, no
    // blocks.
    EXPECT_EQ(empty, (Page{.id = "p04", .pageTemplate = Template::picture}));

    // Only the pictures were written, each once.
    std::vector<std::string> files;
    // The listing is sorted because directory_iterator gives no order.
    for (const auto &entry : fs::directory_iterator(into / "images"))
        files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_THAT(files, ElementsAre("p01.png", "p02-03.png"));
    // importPDF writes pictures only; the book itself is not saved as book.yaml.
    EXPECT_FALSE(fs::exists(into / "book.yaml"));
}

TEST(PDFImport, PicturesWithoutTextKeepTheirPicturePagesAndTheGivenTitle) {
    TempFolder folder;
    {
        CairoBookPDF pdf(folder / "plates.pdf", 612, 612);
        pdf.picture(CairoBookPDF::plain(0x3366AA), 0, 612);
        pdf.nextPage();
        pdf.picture(CairoBookPDF::plain(0x3366AA), 0, 612);
        pdf.finish();
    }
    // The third argument gives the title in place of the file name, under the book's language.
    auto report = PDFImporter::importPDF(folder / "plates.pdf", folder / "book", "Blue Days");
    // With no text, the language note reads English. The two pictures of one colour count as one
    // distinct picture.
    EXPECT_THAT(report.notes, ElementsAre("Page 612×612 pt → trim 8.5 × 8.5 in (square), 2 pages.",
                                          "Language: English.",
                                          "0 pages with text, 0 words; 1 distinct pictures."));
    const Book &book = report.book;
    EXPECT_THAT(book.languages, ElementsAre("en"));
    EXPECT_EQ(book.title, (TextMap{{"en", "Blue Days"}}));
    const BookStyle defaults;
    // Without text there is no measured size, so the style keeps its default.
    EXPECT_EQ(book.style.size, defaults.size);
    for (const Page &page : book.orderedPages()) {
        EXPECT_EQ(page.pageTemplate, Template::picture);
        EXPECT_EQ(page.image, "images/p01.png");
        EXPECT_TRUE(page.blocks.empty());
        EXPECT_FALSE(page.spread);
    }
}

// A PDF set in 13 pt makes a book of 14 pt, the least size, and the note
// says both.
TEST(PDFImport, TextSetSmallerThanTheLeastSizeIsRaisedAndTheNoteSaysSo) {
    TempFolder folder;
    {
        // Both lines are set in 13 point.
        CairoBookPDF pdf(folder / "small.pdf", 612, 612);
        pdf.picture(CairoBookPDF::plain(0xFFFFFF), 0, 612);
        pdf.text("Once upon a time a little fox lived by", 72, 500, 13);
        pdf.text("the river and sang to the fish at dawn.", 72, 520, 13);
        pdf.finish();
    }
    auto report = PDFImporter::importPDF(folder / "small.pdf", folder / "book");
    // The note gives both the measured 13.0 pt and the 14.0 pt floor that the book gets.
    EXPECT_THAT(report.notes, ::testing::Contains("Text size 14.0 pt for the whole book (the "
                                                  "original mostly used 13.0 pt; 14.0 pt is the "
                                                  "least size)."));
    EXPECT_EQ(report.book.style.size, 14);
}

// A landscape page stored upright and turned for viewing by /Rotate, its
// content drawn turned back so that it reads across, as a viewer shows it.
// `toUser` maps the shown page onto the stored one.
void writeTurnedPage(const fs::path &file, const std::string &pageEntries,
                     const std::string &treeEntries, const std::string &toUser) {
    // Objects are numbered in order of addition. The catalog is 1, and the tree is reserved as 2
    // so that "/Pages 2 0 R" and "/Parent 2 0 R" hold before the page exists. The tree is filled
    // in by set once the page's number is known.
    testing::RawPDF pdf;
    pdf.add("<< /Type /Catalog /Pages 2 0 R >>");
    int tree = pdf.reserve();
    // A 2 × 2 RGB image at 8 bits needs 2 × 2 × 3 = 12 bytes, hence the explicit length.
    int image = pdf.add(testing::RawPDF::stream(
        "/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB "
        "/BitsPerComponent 8",
        std::string("\x20\x30\x40\x30\x20\x40\x40\x30\x20\x20\x20\x20", 12)));
    int content = pdf.add(testing::RawPDF::stream(
        "", "q " + toUser +
                " cm q 594 0 0 432 0 0 cm /Im1 Do Q "
                "BT /F1 16 Tf 60 90 Td (Once upon a time a little fox lived by the river.) Tj ET "
                "BT /F1 16 Tf 60 70 Td (He sang to the fish every single morning.) Tj ET Q"));
    int page = pdf.add("<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(content) +
                       " 0 R /Resources << /XObject << /Im1 " + std::to_string(image) +
                       " 0 R >> /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont "
                       "/Helvetica >> >> >> " +
                       pageEntries + " >>");
    pdf.set(tree, "<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R] /Count 1 " +
                      treeEntries + " >>");
    pdf.write(file);
}

TEST(PDFImport, TurnedPagesComeInAsAViewerShowsThem) {
    struct Case {
        std::string pageEntries;
        std::string treeEntries;
        std::string toUser;
    };
    // Rotate 90 and −270 are the same turn. One case takes 180 from the tree while the page has
    // its own landscape box, and one puts 270 and the box on the page. For "0 1 -1 0 432 0", a
    // point (x, y) maps to (432 − y, x), so the shown corner (594, 432) lands at (0, 594) of the
    // stored box.
    const Case cases[] = {
        {"/Rotate 90", "/MediaBox [0 0 432 594]", "0 1 -1 0 432 0"},
        {"/Rotate -270", "/MediaBox [0 0 432 594]", "0 1 -1 0 432 0"},
        {"/MediaBox [0 0 594 432]", "/Rotate 180", "-1 0 0 -1 594 432"},
        {"/MediaBox [0 0 432 594] /Rotate 270", "", "0 -1 1 0 0 594"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pageEntries + " " + c.treeEntries);
        TempFolder folder;
        writeTurnedPage(folder / "turned.pdf", c.pageEntries, c.treeEntries, c.toUser);
        auto report = PDFImporter::importPDF(folder / "turned.pdf", folder / "book");
        ASSERT_FALSE(report.notes.empty());
        // The trim follows the shown size: 594 / 72 = 8.25 in and 432 / 72 = 6 in.
        EXPECT_EQ(report.notes[0], "Page 594×432 pt → trim 8.25 × 6 in (landscape), 1 pages.");
        const Page &page = report.book.pages.at("p01");
        EXPECT_EQ(page.image, "images/p01.png");
        EXPECT_FALSE(page.spreadSuggested);
        ASSERT_EQ(page.blocks.size(), 1u);
        EXPECT_EQ(page.blocks[0].text, (TextMap{{"en", "Once upon a time a little fox lived by the "
                                                       "river. He sang to the fish every single "
                                                       "morning."}}));
        // Near the bottom left of the shown page, where the lines were set.
        EXPECT_EQ(page.pageTemplate, Template::bottom);
        EXPECT_LT(page.blocks[0].zone.x, 60.0 / 594);
        EXPECT_GT(page.blocks[0].zone.y, 0.6);
    }
}

// A CMYK JPEG as print shops make them (Adobe's inverted samples): 8 × 8
// pixels, red on the left half and blue on the right.
std::string cmykJPEG() {
    // Each pixel gets four bytes, C, M, Y and K; columns 0 to 3 are red and 4 to 7 blue.
    std::vector<unsigned char> samples;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // Stored inverted: 255 − ink. Red is magenta and yellow ink,
            // blue is cyan and magenta ink.
            bool red = x < 4;
            // For red, 255 minus ink gives the stored bytes 255, 0, 0, 255.
            const int ink[4] = {red ? 0 : 255, 255, red ? 255 : 0, 0};
            for (int value : ink)
                samples.push_back(static_cast<unsigned char>(255 - value));
        }
    tjhandle handle = tjInitCompress();
    unsigned char *jpeg = nullptr;
    unsigned long size = 0;
    // The pitch is 8 pixels × 4 bytes = 32. The result is not checked here; an empty string is
    // caught by the test's ASSERT.
    tjCompress2(handle, samples.data(), 8, 32, 8, TJPF_CMYK, &jpeg, &size, TJSAMP_444, 95, 0);
    std::string bytes(reinterpret_cast<const char *>(jpeg), size);
    tjFree(jpeg);
    tjDestroy(handle);
    return bytes;
}

TEST(PDFImport, ACMYKJPEGIsCopiedAsItIsAndShowsItsColours) {
    TempFolder folder;
    std::string jpeg = cmykJPEG();
    ASSERT_FALSE(jpeg.empty());
    // The page's resources name object 5; the test relies on the image stream being the object
    // added next.
    auto pdf = testing::pagesPDF(
        {{"/Resources << /XObject << /Im1 5 0 R >> >>", "q 612 0 0 792 0 0 cm /Im1 Do Q"}});
    // The Decode array [1 0 …] says the samples are stored inverted, matching the bytes made by
    // cmykJPEG.
    pdf.add(testing::RawPDF::stream("/Type /XObject /Subtype /Image /Width 8 /Height 8 "
                                    "/ColorSpace /DeviceCMYK /BitsPerComponent 8 "
                                    "/Decode [1 0 1 0 1 0 1 0] /Filter /DCTDecode",
                                    jpeg));
    pdf.write(folder / "print.pdf");

    auto report = PDFImporter::importPDF(folder / "print.pdf", folder / "book");
    // The CMYK JPEG is copied byte for byte as p01.jpg, not re-encoded to PNG.
    EXPECT_EQ(report.book.pages.at("p01").image, "images/p01.jpg");
    std::string written = testing::readFile(folder / "book/images/p01.jpg");
    EXPECT_EQ(written, jpeg);
    auto picture = ImageCodec::decode(std::vector<std::uint8_t>(written.begin(), written.end()));
    ASSERT_TRUE(picture);
    auto near = [](std::uint32_t pixel, int r, int g, int b) {
        return std::abs(RGBAImage::red(pixel) - r) < 12 &&
               std::abs(RGBAImage::green(pixel) - g) < 12 &&
               std::abs(RGBAImage::blue(pixel) - b) < 12;
    };
    // Pixel (1, 4) lies in the red half and (6, 4) in the blue half; each channel may be off by
    // under 12.
    EXPECT_TRUE(near(picture->at(1, 4), 255, 0, 0));
    EXPECT_TRUE(near(picture->at(6, 4), 0, 0, 255));
}

TEST(PDFImport, FailsOnWhatIsNoPDFAndOnAPDFWithoutPages) {
    TempFolder folder;
    testing::writeFile(folder / "notes.pdf", "These are my notes, not a PDF.\n");
    // A file that is not a PDF and a missing file give the same message, naming only the file.
    EXPECT_EQ(failure(folder / "notes.pdf", folder / "a"), "Cannot open notes.pdf as a PDF.");
    EXPECT_EQ(failure(folder / "missing.pdf", folder / "a"), "Cannot open missing.pdf as a PDF.");

    testing::pagesPDF({}).write(folder / "empty.pdf");
    EXPECT_EQ(failure(folder / "empty.pdf", folder / "b"), "The PDF has no pages.");

    // A page tree whose one page is no page at all.
    testing::RawPDF damaged;
    damaged.add("<< /Type /Catalog /Pages 2 0 R >>");
    damaged.add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    // Object 3, the tree's only kid, is the number 42 and not a page dictionary, so the PDF counts
    // as having no pages.
    damaged.add("42");
    damaged.write(folder / "damaged.pdf");
    EXPECT_EQ(failure(folder / "damaged.pdf", folder / "c"), "The PDF has no pages.");
}

// A PDF locked with a password says so; one that only restricts what may be
// done with it (an owner password) opens and imports.
TEST(PDFImport, ALockedPDFSaysItNeedsAPassword) {
    TempFolder folder;
    writeFoxStory(folder / "story.pdf");
    // Each call writes an R6-encrypted copy of the story with owner password "owner" and the given
    // user password.
    auto encrypted = [&](const char *userPassword, const fs::path &out) {
        QPDF plain;
        plain.processFile((folder / "story.pdf").c_str());
        QPDFWriter writer(plain, out.c_str());
        writer.setR6EncryptionParameters(userPassword, "owner", true, false, true, false, false,
                                         false, qpdf_r3p_none, true);
        writer.write();
    };
    encrypted("secret", folder / "locked.pdf");
    EXPECT_EQ(failure(folder / "locked.pdf", folder / "a"),
              "Cannot open locked.pdf: the PDF needs a password. Import a copy saved without one.");
    // An empty user password lets the file open without one, and all 4 pages import.
    encrypted("", folder / "restricted.pdf");
    EXPECT_EQ(PDFImporter::importPDF(folder / "restricted.pdf", folder / "b").book.order.size(),
              4u);
}

} // namespace
} // namespace plumet
