/*
 * Exercises the PDF reader from both sides: PdfDocument opens a file and hands out pages and
 * objects, PdfTextDocument gives each page's text lines and media box, and PdfContentScanner walks
 * a page's or form's content, calling the handler registered for each operator. Each test builds a
 * small file with the fixtures, pagesPdf for plain pages or RawPdf object by object, writes it
 * into a TempFolder and opens it again from disk. PdfDocument counts pages from 1 while
 * PdfTextDocument counts from 0. Tests that feed bad input capture standard error, because the
 * reader must fail or recover without printing.
 */
#include "Platform/PdfReader/PdfContentScanner.hpp"
#include "Platform/PdfReader/PdfDocument.hpp"
#include "Platform/PdfReader/PdfTextDocument.hpp"

#include "PlumetKit/TestSupport/PdfFixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace plumet {
namespace {

using testing::RawPdf;
using testing::TempFolder;

// Formats with %g so log entries read as the content wrote them: 1 gives "1", 5.5 gives "5.5", -6
// gives "-6"; 32 bytes hold any %g output of a double.
std::string numberText(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

// A text file named .pdf and a file that does not exist both give nothing from either layer, and
// neither failure may print to standard error.
TEST(PdfReader, FileThatIsNoPdfOpensNeitherLayerAndPrintsNothing) {
    TempFolder folder;
    testing::writeFile(folder / "story.pdf", "Once upon a time, this was a text file.\n");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(PdfDocument::open(folder / "story.pdf"));
    EXPECT_FALSE(PdfTextDocument::open(folder / "story.pdf"));
    EXPECT_FALSE(PdfDocument::open(folder / "missing.pdf"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(PdfReader, DamagedFileIsRepairedWithoutWordsOnStandardError) {
    TempFolder folder;
    std::string bytes = testing::pagesPdf({{"", "BT /F1 12 Tf 72 700 Td (Hello) Tj ET"}}).bytes();
    // Point the cross-reference table at the wrong place.
    bytes.replace(bytes.rfind("startxref\n") + 10, 1, "9");
    // rfind finds the last startxref; adding 10 skips its nine letters and the newline, so replace
    // swaps the first digit of the stored offset for 9 and the offset no longer leads to the
    // table.
    testing::writeFile(folder / "damaged.pdf", bytes);

    ::testing::internal::CaptureStderr();
    // Both layers must still open the damaged file, find its one page and give lines for it, with
    // nothing printed about the repair.
    auto document = PdfDocument::open(folder / "damaged.pdf");
    auto text = PdfTextDocument::open(folder / "damaged.pdf");
    ASSERT_TRUE(document);
    ASSERT_TRUE(text);
    EXPECT_EQ(document->pageCount(), 1);
    EXPECT_TRUE(text->lines(0));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(PdfReader, PagesAndTheirMediaBoxesIncludingInheritedOnes) {
    TempFolder folder;
    // The second argument goes into the shared Pages node, so page 1, which has no box, inherits
    // [0 0 630 810]; page 2 gives its corners in the wrong order and page 3 a box of no area.
    testing::pagesPdf({{"", ""}, {"/MediaBox [622 812 10 20]", ""}, {"/MediaBox [0 0 0 0]", ""}},
                      "/MediaBox [0 0 630 810]")
        .write(folder / "boxes.pdf");
    auto document = PdfDocument::open(folder / "boxes.pdf");
    ASSERT_TRUE(document);
    ASSERT_EQ(document->pageCount(), 3);
    EXPECT_FALSE(document->page(0));
    EXPECT_FALSE(document->page(4));

    EXPECT_EQ(PdfDocument::mediaBox(*document->page(1)), (PdfRect{0, 0, 630, 810}));
    // Corners are sorted per axis: from [622 812 10 20], x gives 10 to 622 and y gives 20 to 812.
    EXPECT_EQ(PdfDocument::mediaBox(*document->page(2)), (PdfRect{10, 20, 622, 812}));
    // An empty box is no box: the page counts as US Letter.
    EXPECT_EQ(PdfDocument::mediaBox(*document->page(3)), (PdfRect{0, 0, 612, 792}));

    auto text = PdfTextDocument::open(folder / "boxes.pdf");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->pageCount(), 3);
    // The text layer counts from 0, so index 1 is the second page, index 3 is past the last page,
    // and a negative index gives no lines.
    EXPECT_EQ(text->mediaBox(1), (PdfRect{10, 20, 622, 812}));
    EXPECT_FALSE(text->mediaBox(3));
    EXPECT_FALSE(text->lines(-1));
}

// Records what the four handlers see, operands popped the way they are given.
std::vector<std::string> scanLog(PdfContentScanner &scanner) {
    // The log sits behind a shared pointer so all four handlers, copied into the scanner, append
    // to one vector that stays alive as long as the scanner keeps them.
    auto log = std::make_shared<std::vector<std::string>>();
    scanner.setHandler("q", [log](PdfContentScanner &) { log->push_back("q"); });
    scanner.setHandler("Q", [log](PdfContentScanner &) { log->push_back("Q"); });
    scanner.setHandler("cm", [log](PdfContentScanner &s) {
        std::string entry = "cm";
        std::vector<std::string> values;
        // Operands pop last first: "1 0 0 1 5.5 -6 cm" pops -6, 5.5, 1, 0, 0, 1, and inserting
        // each at the front restores the written order. A pop that finds nothing or no number logs
        // "-".
        for (int i = 0; i < 6; ++i) {
            auto value = s.popNumber();
            values.insert(values.begin(), value ? numberText(*value) : "-");
        }
        for (const auto &value : values)
            entry += " " + value;
        log->push_back(entry);
    });
    scanner.setHandler(
        "Do", [log](PdfContentScanner &s) { log->push_back("Do " + s.popName().value_or("-")); });
    scanner.scan();
    return *log;
}

TEST(PdfReader, ScannerCallsHandlersWithOperandsAndSkipsEverythingElse) {
    TempFolder folder;
    // Line one gives four entries; lines two and three hide operators inside a string and inside
    // inline image data, which must fire no handler; line four has wrong operands; line five has
    // only unhandled path operators.
    std::string content = "q 1 0 0 1 5.5 -6 cm /Im1 Do Q\n"
                          "BT /F1 12 Tf (q Q 1 2 3 4 5 6 cm /X Do) Tj ET\n"
                          // Inline image data that looks like operators.
                          "BI /W 4 /H 1 /BPC 8 /CS /G ID Q Do EI\n"
                          "/Name 7 cm 8 Do\n"
                          "0 0 m 10 10 l S\n";
    testing::pagesPdf({{"", content}}).write(folder / "ops.pdf");
    auto document = PdfDocument::open(folder / "ops.pdf");
    ASSERT_TRUE(document);
    PdfContent page = PdfContent::page(*document->page(1));
    PdfContentScanner scanner(page);
    // For "/Name 7 cm" the first pop finds 7, placed last after reordering, and the other five
    // find a name or nothing; for "8 Do" the operand is a number, not a name.
    std::vector<std::string> expected = {"q", "cm 1 0 0 1 5.5 -6", "Do Im1", "Q",
                                         // Missing and wrongly typed operands pop as nothing.
                                         "cm - - - - - 7", "Do -"};
    EXPECT_EQ(scanLog(scanner), expected);
}

TEST(PdfReader, ContentThatBreaksOffKeepsWhatCameBefore) {
    TempFolder folder;
    // The content ends inside a string that never closes, so scanning must stop there yet keep q,
    // Do and Q already logged.
    testing::pagesPdf({{"", "q /Im1 Do Q ( unterminated string"}}).write(folder / "cut.pdf");
    auto document = PdfDocument::open(folder / "cut.pdf");
    ASSERT_TRUE(document);
    PdfContent page = PdfContent::page(*document->page(1));
    PdfContentScanner scanner(page);
    std::vector<std::string> log = scanLog(scanner);
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[1], "Do Im1");
}

TEST(PdfReader, FormResourcesFallBackToTheEnclosingContent) {
    TempFolder folder;
    // RawPdf numbers objects in the order added, as the references show: 4 is the page content, 5
    // a form without resources, 6 a form naming Im2 itself, 7 a one-pixel gray image.
    RawPdf pdf;
    pdf.add("<< /Type /Catalog /Pages 2 0 R >>");
    pdf.add("<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 100 100] >>");
    pdf.add("<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /XObject "
            "<< /Fm1 5 0 R "
            "/Fm2 6 0 R /Im1 7 0 R >> >> >>");
    pdf.add(RawPdf::stream("", "/Fm1 Do"));
    pdf.add(RawPdf::stream("/Type /XObject /Subtype /Form /BBox [0 0 1 1]", "/Im1 Do"));
    pdf.add(RawPdf::stream("/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /XObject "
                           "<< /Im2 7 0 R >> >>",
                           "/Im2 Do /Im1 Do"));
    pdf.add(RawPdf::stream("/Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 "
                           "/ColorSpace /DeviceGray",
                           "A"));
    pdf.write(folder / "forms.pdf");

    auto document = PdfDocument::open(folder / "forms.pdf");
    ASSERT_TRUE(document);
    PdfContent page = PdfContent::page(*document->page(1));
    // resource looks the name up under the given kind only; an unknown name, or a known name under
    // another kind, gives a null object.
    PdfObject form1 = page.resource("XObject", "Fm1");
    PdfObject form2 = page.resource("XObject", "Fm2");
    ASSERT_TRUE(form1.isStream());
    EXPECT_EQ(form1.name("Subtype"), "Form");
    EXPECT_TRUE(page.resource("XObject", "Nothing").isNull());
    EXPECT_TRUE(page.resource("Font", "Im1").isNull());

    // Without resources of its own a form resolves names through its page.
    PdfContent bare = PdfContent::form(form1, form1.streamDictionary(), page);
    // Fm1 passes its stream dictionary, which holds no Resources, so Im1 is found only through the
    // page.
    EXPECT_EQ(bare.resource("XObject", "Im1").name("Subtype"), "Image");
    PdfContentScanner scanner(bare);
    EXPECT_EQ(scanLog(scanner), std::vector<std::string>{"Do Im1"});

    // With resources of its own, its names come first, then its page's.
    PdfContent own = PdfContent::form(form2, form2.get("Resources"), page);
    EXPECT_EQ(own.resource("XObject", "Im2").integer("Width"), 1);
    EXPECT_TRUE(own.resource("XObject", "Im1").isStream());
    // The fallback runs one way: the page never sees names only a form declares.
    EXPECT_TRUE(page.resource("XObject", "Im2").isNull());
}

// One streamData case: cap bounds decoded bytes, pictureCap bounds bytes kept as a picture, and an
// empty expected means no data may come back.
struct StreamCase {
    const char *what;
    std::string dictEntries;
    std::string data;
    std::uint64_t cap;
    std::optional<std::string> expected;
    PdfStreamEncoding encoding;
    std::uint64_t pictureCap = 0; // 0: the same as cap
};

TEST(PdfReader, StreamDataDecodedOrPictureBytesKept) {
    // These bytes are only compared as they come back. jpx is built with an explicit length
    // because it starts with zero bytes, where a plain C string would end.
    const std::string jpeg = "\xFF\xD8\xFF\xE0 pretend JPEG \xFF\xD9";
    const std::string jpx("\x00\x00\x00\x0CjP  \x0D\x0A", 10);
    // 1 << 20 is 1,048,576 zero bytes, which deflate to far fewer, so the 4096 cap must bound what
    // is inflated, not what is read.
    const std::string zeros(1 << 20, '\0');
    // In the cap cases a JPEG longer than 4 bytes fails under cap 4 unless pictureCap is 100, a
    // picture taken out of flate obeys pictureCap 5, and flate samples stay under cap 4096 even
    // when pictureCap allows the whole megabyte.
    const std::vector<StreamCase> cases = {
        {"no filter", "", "abc", 100, "abc", PdfStreamEncoding::raw},
        {"flate", "/Filter /FlateDecode", testing::flate("hello"), 100, "hello",
         PdfStreamEncoding::raw},
        {"flate in an array", "/Filter [/FlateDecode]", testing::flate("hi"), 100, "hi",
         PdfStreamEncoding::raw},
        {"ascii hex then flate", "/Filter [/ASCIIHexDecode /FlateDecode]",
         [] {
             // Spells each deflated byte as two hex digits, high half first, so 0x9C becomes "9C",
             // then ends with ">", the end mark of ASCIIHex data; both filters must run in order.
             std::string hex;
             for (unsigned char c : testing::flate("twice"))
                 hex += "0123456789ABCDEF"[c >> 4], hex += "0123456789ABCDEF"[c & 15];
             return hex + ">";
         }(),
         100, "twice", PdfStreamEncoding::raw},
        {"jpeg kept", "/Filter /DCTDecode", jpeg, 100, jpeg, PdfStreamEncoding::jpeg},
        {"jpeg inside flate", "/Filter [/FlateDecode /DCTDecode]", testing::flate(jpeg), 100, jpeg,
         PdfStreamEncoding::jpeg},
        {"jpeg 2000 kept", "/Filter /JPXDecode", jpx, 100, jpx, PdfStreamEncoding::jpeg2000},
        {"filter we cannot decode", "/Filter /CCITTFaxDecode", "xyz", 100, std::nullopt,
         PdfStreamEncoding::raw},
        {"damaged flate", "/Filter /FlateDecode", "not deflated at all", 100, std::nullopt,
         PdfStreamEncoding::raw},
        {"inflates past the cap", "/Filter /FlateDecode", testing::flate(zeros), 4096, std::nullopt,
         PdfStreamEncoding::raw},
        {"inflates exactly to the cap", "/Filter /FlateDecode", testing::flate(zeros), zeros.size(),
         zeros, PdfStreamEncoding::raw},
        {"jpeg longer than the cap", "/Filter /DCTDecode", jpeg, 4, std::nullopt,
         PdfStreamEncoding::jpeg},
        {"jpeg within its own cap", "/Filter /DCTDecode", jpeg, 4, jpeg, PdfStreamEncoding::jpeg,
         100},
        {"jpeg in flate past its own cap", "/Filter [/FlateDecode /DCTDecode]",
         testing::flate(jpeg), 100, std::nullopt, PdfStreamEncoding::jpeg, 5},
        {"samples do not get the picture cap", "/Filter /FlateDecode", testing::flate(zeros), 4096,
         std::nullopt, PdfStreamEncoding::raw, zeros.size()},
    };
    TempFolder folder;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        RawPdf pdf;
        pdf.add("<< /Type /Catalog /Pages 2 0 R >>");
        pdf.add("<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 100 100] >>");
        pdf.add("<< /Type /Page /Parent 2 0 R /Resources << /XObject << /S 4 0 R "
                ">> >> >>");
        pdf.add(RawPdf::stream(c.dictEntries, c.data));
        pdf.write(folder / "stream.pdf");
        auto document = PdfDocument::open(folder / "stream.pdf");
        ASSERT_TRUE(document);
        PdfObject stream = PdfContent::page(*document->page(1)).resource("XObject", "S");
        ::testing::internal::CaptureStderr();
        // A pictureCap of 0 means the same as cap, so most cases pass one limit twice.
        auto data = stream.streamData(c.cap, c.pictureCap ? c.pictureCap : c.cap);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        if (!c.expected) {
            EXPECT_FALSE(data);
            continue;
        }
        ASSERT_TRUE(data);
        EXPECT_EQ(std::string(data->bytes.begin(), data->bytes.end()), *c.expected);
        EXPECT_EQ(data->encoding, c.encoding);
    }
}

TEST(PdfReader, ObjectAccessorsAnswerNothingForTheWrongKind) {
    TempFolder folder;
    RawPdf pdf;
    pdf.add("<< /Type /Catalog /Pages 2 0 R >>");
    pdf.add("<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 100 100] >>");
    pdf.add("<< /Type /Page /Parent 2 0 R /Test << /Int 7 /Real 2.5 /Name "
            "/Indexed /Str (ab) "
            "/Arr [1 /x 3.5] >> >>");
    pdf.write(folder / "kinds.pdf");
    auto document = PdfDocument::open(folder / "kinds.pdf");
    ASSERT_TRUE(document);
    PdfObject test = document->page(1)->get("Test");
    EXPECT_TRUE(test.isDictionary());
    EXPECT_EQ(test.integer("Int"), 7);
    // A real is no integer: 2.5 is not rounded, and only number() reads it.
    EXPECT_FALSE(test.integer("Real"));
    EXPECT_EQ(test.get("Real").number(), 2.5);
    EXPECT_EQ(test.name("Name"), "Indexed");
    EXPECT_FALSE(test.name("Str"));
    EXPECT_EQ(test.get("Str").stringBytes(), "ab");
    EXPECT_TRUE(test.get("Missing").isNull());
    PdfObject array = test.get("Arr");
    // count and at work on arrays: three items, index 3 past the end is null, and a dictionary
    // counts 0.
    EXPECT_EQ(array.count(), 3u);
    EXPECT_EQ(array.numberAt(0), 1.0);
    EXPECT_FALSE(array.numberAt(1));
    EXPECT_EQ(array.numberAt(2), 3.5);
    EXPECT_TRUE(array.at(3).isNull());
    EXPECT_EQ(test.count(), 0u);
    // A dictionary has no stream data, and a default PdfObject is null, so get on it is null too.
    EXPECT_FALSE(test.streamData(100));
    EXPECT_TRUE(PdfObject().get("Int").isNull());
}

// Positions stay in page units: the crop box starting at 20, 30 does not shift them, so the first
// line still begins near x = 50.
TEST(PdfReader, TextLinesInUserSpaceWithFonts) {
    TempFolder folder;
    RawPdf pdf;
    pdf.add("<< /Type /Catalog /Pages 2 0 R >>");
    pdf.add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /CropBox [20 30 "
            "280 380] "
            "/Contents 4 0 R /Resources << /Font << /F1 5 0 R /F2 6 0 R >> >> >>");
    // "Hello world" and "again" share F1 at 12 points on baseline 300, so they are expected to
    // join into one line; "Big" uses F2 at 10 points under a matrix scaling by 2.
    pdf.add(RawPdf::stream("", "BT /F1 12 Tf 1 0 0 1 50 300 Tm (Hello world) Tj ET\n"
                               "BT /F1 12 Tf 1 0 0 1 112 300 Tm (again) Tj ET\n"
                               "BT /F2 10 Tf 2 0 0 2 50 200 Tm (Big) Tj ET\n"));
    pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>");
    pdf.write(folder / "text.pdf");

    auto text = PdfTextDocument::open(folder / "text.pdf");
    ASSERT_TRUE(text);
    auto lines = text->lines(0);
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), 2u);

    const PdfTextLine &first = (*lines)[0];
    EXPECT_EQ(first.text, "Hello world again");
    EXPECT_NEAR(first.rect.minX, 50, 1);
    // The box spans the baseline: below it, and above it by more than half but less than the whole
    // 12-point size.
    EXPECT_LT(first.rect.minY, 300);
    EXPECT_GT(first.rect.maxY, 300 + 6);
    EXPECT_LT(first.rect.maxY, 300 + 14);
    ASSERT_TRUE(first.font);
    EXPECT_DOUBLE_EQ(first.font->size, 12);
    EXPECT_EQ(first.font->name.find("Bold"), std::string::npos);

    const PdfTextLine &second = (*lines)[1];
    EXPECT_EQ(second.text, "Big");
    EXPECT_NEAR(second.rect.minX, 50, 1);
    EXPECT_LT(second.rect.minY, 200);
    EXPECT_GT(second.rect.maxY, 200 + 12);
    ASSERT_TRUE(second.font);
    // F2 is Helvetica-Bold, and its size is 20, the Tf size 10 times the matrix scale 2.
    EXPECT_DOUBLE_EQ(second.font->size, 20);
    EXPECT_NE(second.font->name.find("Bold"), std::string::npos);
}

// A page that draws only a path still gives a line list, present but empty, unlike a page that
// does not exist.
TEST(PdfReader, PageWithoutTextHasNoLines) {
    TempFolder folder;
    testing::pagesPdf({{"", "0 0 m 10 10 l S"}}).write(folder / "empty.pdf");
    auto text = PdfTextDocument::open(folder / "empty.pdf");
    ASSERT_TRUE(text);
    auto lines = text->lines(0);
    ASSERT_TRUE(lines);
    EXPECT_TRUE(lines->empty());
}

} // namespace
} // namespace plumet
