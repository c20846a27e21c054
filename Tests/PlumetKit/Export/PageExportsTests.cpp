/*
 * Checks the page exports end to end: each test builds a book with bookOf, gives pages their
 * layouts through a Layouts fixture whose layouter() feeds the exporter, and writes into a
 * TempFolder. It then reads the output back through PDFTextDocument, pageBackground or ImageCodec.
 * Exporter::interior and Exporter::exportWith return a result whose files, pages, blankAdded,
 * notes and warnings are compared as exact strings and counts, so any change of wording in the
 * exporter must be matched here. Sizes are in points, 72 to the inch: the 8.5 in trim is 612
 * points, and the interior adds a 9-point bleed on one side edge and at top and bottom.
 */
#include "Export/ExporterSteps.hpp"
#include "Platform/PDFReader/PDFTextDocument.hpp"

#include "PlumetKit/Export/ExportFixtures.hpp"
#include "Support/BrokenPictures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace plumet {
namespace {

using namespace plumet::testing;
namespace fs = std::filesystem;

TEST(InteriorExport, AddsBlankPagesUpToTheMinimumAndAnEvenCount) {
    struct Case {
        int pages;
        int expectedPages;
    };
    // Each case pairs a page count with its length after padding: 10 and 0 are raised to the
    // minimum of 24, 25 is odd so one blank makes 26, and 26 already meets both rules and gains
    // nothing.
    const Case cases[] = {{10, 24}, {25, 26}, {26, 26}, {0, 24}};
    for (const Case &c : cases) {
        TempFolder folder;
        Layouts layouts;
        fs::path file = folder / "interior.pdf";
        // The number after the file is the resolution in dots per inch; the last argument is the
        // count that the thread test below sets to 1 and 4. Every case writes a fresh file in its
        // own folder.
        auto result = Exporter::interior(bookOf(c.pages), layouts.layouter(), "en", file, 10, 2);
        EXPECT_EQ(result.files, std::vector<fs::path>{file});
        EXPECT_EQ(result.pages, c.expectedPages) << c.pages;
        // blankAdded is the difference, for example 24 − 10 = 14, the number the second note
        // quotes.
        EXPECT_EQ(result.blankAdded, c.expectedPages - c.pages);
        auto document = PDFTextDocument::open(file);
        ASSERT_TRUE(document);
        EXPECT_EQ(document->pageCount(), c.expectedPages);
        // The size note is always first; the blank-page note follows only when padding happened,
        // so the 26-page case has one note.
        ASSERT_EQ(result.notes.size(), c.expectedPages > c.pages ? 2u : 1u);
        EXPECT_EQ(result.notes[0], "Page size 8.625 × 8.75 in (trim 8.5 × 8.5 in + bleed). Upload "
                                   "as the paperback manuscript with \"Bleed\" selected.");
        if (c.pages == 10) {
            EXPECT_EQ(result.notes[1], "Added 14 blank page(s) at the end (KDP needs at least 24 "
                                       "pages and an even count).");
        }
        // Every page carries the bleed on one side edge and at top and bottom.
        for (int i = 0; i < document->pageCount(); i += 7) {
            // 621 = 612 + 9 (8.625 in) and 630 = 612 + 2 × 9 (8.75 in); stepping by 7 samples
            // pages 0, 7, 14 and 21 rather than every page.
            EXPECT_EQ(document->mediaBox(i)->width(), 621);
            EXPECT_EQ(document->mediaBox(i)->height(), 630);
        }
        // With zero pages there is no content page to read, so the text check is skipped.
        if (c.pages > 0) {
            auto lines = document->lines(0);
            ASSERT_TRUE(lines && !lines->empty());
            EXPECT_EQ((*lines)[0].text, "Page p01");
        }
        // The last page must give a line list even when it is blank, and that list is empty
        // whenever padding happened.
        auto blank = document->lines(c.expectedPages - 1);
        ASSERT_TRUE(blank);
        if (c.expectedPages > c.pages) {
            EXPECT_TRUE(blank->empty());
        }
    }
}

TEST(InteriorExport, PutsTheBleedOnTheOuterSide) {
    TempFolder folder;
    writePicture(folder / "images" / "red.png", red);
    Book book = bookOf(2);
    // A red picture lying wholly in the strip right of the trim.
    PageLayout inRightBleed = layoutWithText("p01", "Hello", 100, 300);
    inRightBleed.imageURL = folder / "images" / "red.png";
    // In trim coordinates x = 612 is the trim's right edge, so this 9-point-wide strip runs from
    // 612 to 621 and lies wholly in the bleed on that side.
    inRightBleed.imageRect = Rect{612, 0, 9, 612};
    Layouts layouts;
    layouts.special["p01"] = inRightBleed;
    // The same layout is copied under the second page's id, so only the page's side differs
    // between the two.
    inRightBleed.pageID = "p02";
    layouts.special["p02"] = inRightBleed;
    fs::path file = folder / "interior.pdf";
    // At 72 dpi one background pixel is one point, so the pixel coordinates below read directly as
    // points.
    Exporter::interior(book, layouts.layouter(), "en", file, 72, 2);

    // First page: trim at the left of the media box, the strip shows at the right.
    auto first = pageBackground(file, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->width, 621);
    EXPECT_EQ(first->height, 630);
    // x = 616 lies inside the strip at 612–621; x = 600 lies inside the trim, which the picture
    // does not cover, so it stays white.
    EXPECT_TRUE(looksLike(first->at(616, 300), red));
    EXPECT_TRUE(looksLike(first->at(600, 300), RGBAImage::pack(255, 255, 255, 255)));
    // Second page: trim moved 9 points right, bleed on the left; the strip is
    // past the media box and nothing red is left.
    auto second = pageBackground(file, 1);
    ASSERT_TRUE(second);
    // With the trim shifted 9 right the strip would sit at 621–630, beyond the 621-wide box, so x
    // = 616 is white; x = 4 lies in the left bleed, which the picture does not reach.
    EXPECT_TRUE(looksLike(second->at(616, 300), RGBAImage::pack(255, 255, 255, 255)));
    EXPECT_TRUE(looksLike(second->at(4, 300), RGBAImage::pack(255, 255, 255, 255)));

    // The text moves with the trim.
    auto document = PDFTextDocument::open(file);
    ASSERT_TRUE(document);
    // Text placed at x = 100 in the trim lands at 100 on the first page and at 100 + 9 on the
    // second; 1.5 points of tolerance allows a small offset of the glyphs.
    EXPECT_NEAR((*document->lines(0))[0].rect.minX, 100, 1.5);
    EXPECT_NEAR((*document->lines(1))[0].rect.minX, 109, 1.5);
    // Baseline 300 points below the trim's top, which is 9 points below the box's.
    auto rect = (*document->lines(0))[0].rect;
    // PDF y runs upward from the bottom, so a baseline 309 points below the top of a 630-high box
    // sits at y = 321, which the line's rectangle must straddle.
    EXPECT_LT(rect.minY, 630 - 309);
    EXPECT_GT(rect.maxY, 630 - 309);
}

TEST(InteriorExport, FlattensBackgroundsAtTheAskedResolution) {
    TempFolder folder;
    Layouts layouts;
    fs::path file = folder / "interior.pdf";
    Exporter::interior(bookOf(1), layouts.layouter(), "en", file, 300, 2);
    auto background = pageBackground(file, 0);
    ASSERT_TRUE(background);
    // At 300 dpi over the 621 × 630-point bled page, 621 / 72 × 300 = 2587.5, which becomes 2588,
    // and 630 / 72 × 300 = 2625 exactly.
    EXPECT_EQ(background->width, 2588);
    EXPECT_EQ(background->height, 2625);
}

TEST(InteriorExport, IsTheSameOnOneThreadAndOnSeveral) {
    TempFolder folder;
    writePicture(folder / "images" / "red.png", red, 300, 200);
    Layouts layouts;
    // Six pages, each with a differently sized picture overhanging the trim and a bubble with its
    // own seed, so every page differs and a page drawn in the wrong place would change the bytes.
    for (int i = 1; i <= 6; ++i) {
        char id[8];
        std::snprintf(id, sizeof id, "p%02d", i);
        PageLayout page = layoutWithText(id, "Page " + std::string(id), 60, 200);
        page.imageURL = folder / "images" / "red.png";
        // For i = 1 the rect starts at x = −19 and spans 650 points; each further page starts 10
        // points further left and is 20 wider, so it always runs past the bleed.
        page.imageRect = Rect{-9.0 - i * 10, -9, 630.0 + i * 20, 630};
        BubbleShape cloud;
        cloud.core = Rect{50, 150, 300, 80};
        cloud.seed = std::uint64_t(i);
        cloud.color = RGBColor{1, 0.95f, 0.9f};
        page.blocks[0].bubble = cloud;
        layouts.special[id] = page;
    }
    // The bytes but for the creation time, which the PDF writer stamps in.
    auto read = [](const fs::path &file) {
        std::ifstream in(file, std::ios::binary);
        std::string bytes(std::istreambuf_iterator<char>(in), {});
        std::size_t date = bytes.find("/CreationDate (D:");
        if (date != std::string::npos)
            bytes.erase(date, bytes.find(')', date) - date);
        return bytes;
    };
    // Same book, layouts and resolution, written once with 1 and once with 4 as the last argument.
    Exporter::interior(bookOf(6), layouts.layouter(), "en", folder / "one.pdf", 40, 1);
    Exporter::interior(bookOf(6), layouts.layouter(), "en", folder / "four.pdf", 40, 4);
    std::string one = read(folder / "one.pdf");
    // Makes sure the files hold real content, so the equality below cannot pass on two empty
    // outputs.
    EXPECT_GT(one.size(), 1000u);
    EXPECT_TRUE(one == read(folder / "four.pdf")); // not printed: megabytes of binary
}

TEST(HomeExport, PrintsTrimSizePagesFlattenedAt200PixelsPerInch) {
    TempFolder folder;
    Layouts layouts;
    Book book = bookOf(2);
    // The order now lists three ids but only two have pages: result.pages counts all three, while
    // the PDF holds two.
    book.order.push_back("gone"); // an id without a page still counts
    // The second export replaces the first: outside the book folder.
    fs::path root = folder / "book";
    fs::create_directories(root);
    // Both passes write the same file. The background stays 1700 wide at 72 and at 300, so the
    // home export does not follow the asked resolution.
    for (double dpi : {72.0, 300.0}) {
        fs::path file = folder / "home.pdf";
        auto result = Exporter::exportWith(book, root, "en", Exporter::Kind::home, file, dpi,
                                           layouts.layouter());
        EXPECT_EQ(result.pages, 3);
        EXPECT_EQ(result.blankAdded, 0);
        ASSERT_EQ(result.notes.size(), 1u);
        EXPECT_EQ(result.notes[0], "Trim-size pages without bleed (8.5 × 8.5 in), for a home "
                                   "printer or a local print shop.");
        auto document = PDFTextDocument::open(file);
        ASSERT_TRUE(document);
        EXPECT_EQ(document->pageCount(), 2);
        // Home pages are the bare trim, 612 × 612, with no bleed, so the second page's text stays
        // at x = 100 with no side shift.
        EXPECT_EQ(document->mediaBox(0)->width(), 612);
        EXPECT_EQ(document->mediaBox(0)->height(), 612);
        EXPECT_NEAR((*document->lines(1))[0].rect.minX, 100, 1.5);
        auto background = pageBackground(file, 0);
        ASSERT_TRUE(background);
        // 612 / 72 × 200 = 1700 pixels.
        EXPECT_EQ(background->width, 1700);
        EXPECT_EQ(background->height, 1700);
    }
}

TEST(PageExports, AMissingPictureGivesAWhitePageWithItsText) {
    TempFolder folder;
    PageLayout page = layoutWithText("p01", "Still here", 100, 300);
    page.imageURL = folder / "images" / "missing.png";
    // The rect covers the trim plus 9 points on every side; with the file missing, nothing is
    // drawn there.
    page.imageRect = Rect{-9, -9, 630, 630};
    Layouts layouts;
    layouts.special["p01"] = page;
    const std::uint32_t white = RGBAImage::pack(255, 255, 255, 255);
    for (Exporter::Kind kind : {Exporter::Kind::amazonInterior, Exporter::Kind::home}) {
        // Each kind gets its own file, named from toString.
        fs::path file = folder / (Exporter::toString(kind) + ".pdf");
        Exporter::exportWith(bookOf(1), folder.path(), "en", kind, file, 36, layouts.layouter());
        auto background = pageBackground(file, 0);
        ASSERT_TRUE(background);
        // The sample point, half across and a quarter down, lies above the text placed at y = 300;
        // a tolerance of 2 allows slight smoothing.
        EXPECT_TRUE(
            looksLike(background->at(background->width / 2, background->height / 4), white, 2));
        EXPECT_EQ((*PDFTextDocument::open(file)->lines(0))[0].text, "Still here");
    }
    // "pages" names the book's own folder only inside the book.
    fs::path pictures = folder / "pages";
    fs::create_directories(folder / "book");
    // The images kind takes a folder rather than a file; this one lies outside the book root given
    // here.
    Exporter::exportWith(bookOf(1), folder / "book", "en", Exporter::Kind::images, pictures, 36,
                         layouts.layouter());
    auto png = ImageCodec::decodeFile(pictures / "page-01.png");
    ASSERT_TRUE(png);
    EXPECT_EQ(png->at(png->width / 2, png->height / 4), white);
    int ink = 0;
    // Counts dark pixels by the red channel alone; more than ten shows that the text was drawn
    // into the PNG over the white.
    for (std::uint32_t p : png->pixels)
        ink += RGBAImage::red(p) < 100 ? 1 : 0;
    EXPECT_GT(ink, 10); // the text is in the picture
}

// A layout whose blocks left `cut` over, each a block of its own.
PageLayout cutLayout(const std::string &pageID, double size, std::vector<std::string> cut) {
    // The base layout holds the text that fits at `size`; each string in `cut` becomes its own
    // overflow block, which is what produces that page's cut-text warning.
    PageLayout layout = layoutWithText(pageID, "What fits", 100, 300, size);
    layout.size = size;
    for (std::string &rest : cut) {
        BlockLayout block;
        block.overflow = true;
        block.overflowText = std::move(rest);
        layout.blocks.push_back(block);
    }
    return layout;
}

TEST(PageExports, WarnOfEveryPageWhoseTextIsCut) {
    TempFolder folder;
    Layouts layouts;
    // Page 2 loses text from two blocks, page 4 the end of one; pages 1, 3
    // and 5 fit.
    layouts.special["p02"] = cutLayout(
        "p02", 18,
        {"Then the rain came.\n\nIt rained for days and days over the hills.", "Mud everywhere."});
    // A fractional size such as 17.5 must appear as written in the warning.
    layouts.special["p04"] = cutLayout("p04", 17.5, {"The end."});
    // The count sums both blocks of page 2: 19 + 2 newlines + 43 = 64, plus 15 for "Mud
    // everywhere." gives 79. The quote turns the blank line into one space and ends with an
    // ellipsis; "The end." is 8.
    const std::vector<std::string> expected = {
        "page 2: the text does not fit at 18 pt: 79 characters are cut, from \"Then the rain "
        "came. It rained for days…\".",
        "page 4: the text does not fit at 17.5 pt: 8 characters are cut, from \"The end.\"."};
    using Kind = Exporter::Kind;
    for (Kind kind : {Kind::amazonInterior, Kind::home, Kind::images, Kind::amazonCover}) {
        SCOPED_TRACE(Exporter::toString(kind));
        // The target is named by the kind alone, so the four outputs do not collide in the folder.
        auto result =
            Exporter::exportWith(bookOf(5), folder.path(), "en", kind,
                                 folder / Exporter::toString(kind), 10, layouts.layouter());
        // The cover prints no page of the book.
        EXPECT_EQ(result.warnings,
                  kind == Kind::amazonCover ? std::vector<std::string>{} : expected);
    }
}

// A page whose picture file is there but gives no picture (the layout found
// the file and had no analysis to place it by) prints white behind its
// text, one whose file ends early grey where its picture is missing, and
// one whose file is damaged garbled: every kind that prints pages warns of
// each, the file named as the page names it, before the same page's cut
// text; the cover warns of a panel's picture that does not decode, ends
// early or is damaged.
TEST(PageExports, WarnOfEveryPageWhosePictureGivesNoneOrOnlyPart) {
    TempFolder folder;
    fs::path root = folder / "book";
    fs::create_directories(root / "images");
    // A text file with a picture's name: the file is present but cannot be decoded.
    std::ofstream(root / "images" / "notes.jpg") << "Remember to scan the fox.\n";
    // The first truncated JPEG, written under its own name; the book refers to it from the root as
    // images/<name>.
    const BrokenPicture cut = cutPictures(sampleJPEG()).front();
    std::ofstream(root / "images" / cut.file, std::ios::binary)
        .write(reinterpret_cast<const char *>(cut.bytes.data()), std::streamsize(cut.bytes.size()));
    const std::string shortened = std::string("images/") + cut.file;
    const std::string garbled = "images/stray-marker.jpg";
    // A JPEG with a stray marker, which the layout below marks as damaged.
    const std::vector<std::uint8_t> strayMarker = withStrayMarker(sampleJPEG());
    std::ofstream(root / garbled, std::ios::binary)
        .write(reinterpret_cast<const char *>(strayMarker.data()),
               std::streamsize(strayMarker.size()));
    Book book = bookOf(5);
    book.pages.get("p02")->image = "images/notes.jpg";
    // Page 3 sets its picture for "en" only and must give the same warning as page 2's plain
    // image.
    book.pages.get("p03")->images["en"] = "images/notes.jpg";
    book.pages.get("p04")->image = shortened;
    Layouts layouts;
    PageLayout white = layoutWithText("p02", "Page p02", 100, 300);
    white.imageURL = root / "images" / "notes.jpg";
    layouts.special["p02"] = white;
    PageLayout whiteAndCut = cutLayout("p03", 18, {"The end."});
    whiteAndCut.imageURL = white.imageURL;
    layouts.special["p03"] = whiteAndCut;
    PageLayout partMissing = layoutWithText("p04", "Page p04", 100, 300);
    partMissing.imageURL = root / shortened;
    partMissing.imageRect = Rect{0, 0, 612, 306};
    // The flaw marked on the layout chooses the wording: endsEarly gives "ends early … part of its
    // picture missing", damaged gives "is damaged … garbled".
    partMissing.pictureFlaw = PictureFlaw::endsEarly;
    layouts.special["p04"] = partMissing;
    book.pages.get("p05")->image = garbled;
    PageLayout damaged = layoutWithText("p05", "Page p05", 100, 300);
    damaged.imageURL = root / garbled;
    damaged.imageRect = Rect{0, 0, 612, 306};
    damaged.pictureFlaw = PictureFlaw::damaged;
    layouts.special["p05"] = damaged;
    const std::string why =
        " cannot be used: it cannot be decoded as a JPEG, PNG or WebP picture; the ";
    const std::string early = " ends early; the ";
    // Warnings come in page order, and within page 3 the picture warning comes before the cut-text
    // warning. Files are named as the book stores them, relative to the root.
    const std::vector<std::string> expected = {
        "page 2: the picture file images/notes.jpg" + why + "page is printed without it.",
        "page 3: the picture file images/notes.jpg" + why + "page is printed without it.",
        "page 3: the text does not fit at 18 pt: 8 characters are cut, from \"The end.\".",
        "page 4: the picture file " + shortened + early +
            "page is printed with part of its picture missing.",
        "page 5: the picture file " + garbled +
            " is damaged; the page is printed with part of its picture garbled."};
    using Kind = Exporter::Kind;
    for (Kind kind : {Kind::amazonInterior, Kind::home, Kind::images}) {
        SCOPED_TRACE(Exporter::toString(kind));
        auto result = Exporter::exportWith(
            book, root, "en", kind, folder / Exporter::toString(kind), 10, layouts.layouter());
        // The three kinds that print pages must give the identical list.
        EXPECT_EQ(result.warnings, expected);
    }

    book.cover.front = "images/notes.jpg";
    book.cover.back = "images/notes.jpg";
    auto cover = Exporter::exportWith(book, root, "en", Kind::amazonCover, folder / "cover.pdf", 10,
                                      layouts.layouter());
    EXPECT_EQ(cover.warnings,
              (std::vector<std::string>{"the front cover's picture file images/notes.jpg" + why +
                                            "cover is printed without it.",
                                        "the back cover's picture file images/notes.jpg" + why +
                                            "cover is printed without it."}));

    // Only the front changes; the back still points at the text file, so it keeps its own warning,
    // and the front's warning stays first.
    book.cover.front = shortened;
    auto partCover = Exporter::exportWith(book, root, "en", Kind::amazonCover,
                                          folder / "part-cover.pdf", 10, layouts.layouter());
    EXPECT_EQ(partCover.warnings,
              (std::vector<std::string>{"the front cover's picture file " + shortened + early +
                                            "cover is printed with part of its picture missing.",
                                        "the back cover's picture file images/notes.jpg" + why +
                                            "cover is printed without it."}));

    // Now both cover flaws differ: the front ends early and the back is damaged.
    book.cover.back = garbled;
    auto garbledCover = Exporter::exportWith(book, root, "en", Kind::amazonCover,
                                             folder / "garbled-cover.pdf", 10, layouts.layouter());
    EXPECT_EQ(garbledCover.warnings,
              (std::vector<std::string>{
                  "the front cover's picture file " + shortened + early +
                      "cover is printed with part of its picture missing.",
                  "the back cover's picture file " + garbled +
                      " is damaged; the cover is printed with part of its picture garbled."}));
}

TEST(ImagesExport, NamesFilesByPositionAtNoMoreThan200PixelsPerInch) {
    TempFolder folder;
    Layouts layouts;
    fs::path pictures = folder / "out" / "pages";
    fs::create_directories(pictures);
    // A leftover file from a longer book already sits in the target folder.
    std::ofstream(pictures / "page-13.png") << "from a longer book";
    // A folder that is already there takes an export only outside the book.
    fs::path book = folder / "book";
    fs::create_directories(book);
    auto result = Exporter::exportWith(bookOf(12), book, "en", Exporter::Kind::images, pictures, 25,
                                       layouts.layouter());
    ASSERT_EQ(result.files.size(), 12u);
    EXPECT_EQ(result.files.front(), pictures / "page-01.png");
    EXPECT_EQ(result.files.back(), pictures / "page-12.png");
    EXPECT_EQ(result.pages, 12);
    EXPECT_EQ(result.notes, std::vector<std::string>{"12 PNG files at 25 ppi."});
    // A longer book's last page goes: the folder holds the pictures the note counts.
    EXPECT_FALSE(fs::exists(pictures / "page-13.png"));
    auto small = ImageCodec::decodeFile(pictures / "page-01.png");
    ASSERT_TRUE(small);
    EXPECT_EQ(small->width, 212); // 25 / 72 × 612 = 212.5, the fraction dropped

    auto capped = Exporter::exportWith(bookOf(1), folder.path(), "en", Exporter::Kind::images,
                                       folder / "capped", 300, layouts.layouter());
    // 300 is capped at 200 and the note reports the capped value: 612 / 72 × 200 = 1700.
    EXPECT_EQ(capped.notes, std::vector<std::string>{"1 PNG files at 200 ppi."});
    EXPECT_EQ(ImageCodec::probeFile(folder / "capped" / "page-01.png")->width, 1700);
    auto below = Exporter::exportWith(bookOf(1), folder.path(), "en", Exporter::Kind::images,
                                      folder / "below", 150, layouts.layouter());
    EXPECT_EQ(below.notes, std::vector<std::string>{"1 PNG files at 150 ppi."});
    // Below the cap the asked value is kept: 612 / 72 × 150 = 1275.
    EXPECT_EQ(ImageCodec::probeFile(folder / "below" / "page-01.png")->width, 1275);
}

TEST(ExportErrors, CarryTheirCodes) {
    TempFolder folder;
    Layouts layouts;
    // Returns the ExportError code, or 0 when the export succeeds; exceptions of any other type
    // pass through to the test.
    auto codeOf = [&](Exporter::Kind kind, const fs::path &to, double dpi) {
        try {
            Exporter::exportWith(bookOf(1), folder.path(), "en", kind, to, dpi, layouts.layouter());
        } catch (const ExportError &error) {
            return error.code();
        }
        return 0;
    };
    // Zero, negative, NaN and infinite resolutions all fail with code 6.
    for (double dpi : {0.0, -72.0, std::nan(""), std::numeric_limits<double>::infinity()})
        EXPECT_EQ(codeOf(Exporter::Kind::amazonInterior, folder / "x.pdf", dpi), 6) << dpi;
    // The failed runs must leave no output file behind.
    EXPECT_FALSE(fs::exists(folder / "x.pdf"));

    // A missing folder is made; a file in the way of the folder is not.
    EXPECT_EQ(codeOf(Exporter::Kind::home, folder / "new" / "deeper" / "home.pdf", 72), 0);
    EXPECT_TRUE(fs::exists(folder / "new" / "deeper" / "home.pdf"));
    std::ofstream(folder / "file") << "x";
    // A regular file where a folder is needed gives code 1 for the interior.
    EXPECT_EQ(codeOf(Exporter::Kind::amazonInterior, folder / "file" / "interior.pdf", 72), 1);
    try {
        Exporter::exportWith(bookOf(1), folder.path(), "en", Exporter::Kind::home,
                             folder / "file" / "home.pdf", 72, layouts.layouter());
    } catch (const ExportError &error) {
        // The message joins the target path and the system's reason.
        EXPECT_EQ(std::string(error.what()),
                  "Cannot write " + (folder / "file" / "home.pdf").string() + ": Not a directory");
        EXPECT_STREQ(ExportError::domain, "Plumet");
    }
    // The images kind reports the same obstacle as a std::filesystem error, not as an ExportError.
    EXPECT_THROW(Exporter::exportWith(bookOf(1), folder.path(), "en", Exporter::Kind::images,
                                      folder / "file" / "pages", 72, layouts.layouter()),
                 fs::filesystem_error);

    RGBAImage picture{2, 2, std::vector<std::uint32_t>(4, red)};
    try {
        // writePNG does not create missing folders; it fails with code 4.
        Exporter::writePNG(picture, folder / "missing" / "a.png");
        ADD_FAILURE() << "no error";
    } catch (const ExportError &error) {
        EXPECT_EQ(error.code(), 4);
    }
    // /dev/full can be opened but fails every write for lack of space, which gives code 5; the
    // check runs only where that device exists.
    if (fs::exists("/dev/full")) {
        try {
            Exporter::writePNG(picture, "/dev/full");
            ADD_FAILURE() << "no error";
        } catch (const ExportError &error) {
            EXPECT_EQ(error.code(), 5);
        }
    }
}

} // namespace
} // namespace plumet
