#pragma once

#include "Analysis/PageRaster.hpp"
#include "Base/Geometry.hpp"
#include "Base/PDFRect.hpp"
#include "Model/Book.hpp"
#include "Model/SpreadSide.hpp"
#include "Model/TextBlock.hpp"
#include "Model/TrimSize.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace plumet {
class PDFContentScanner;
class PDFDocument;
class PDFObject;
class PDFTextDocument;
} // namespace plumet

// Turning a finished picture-book PDF into a book project: its trim size, one
// picture per page written into the book folder's "images" folder, its text
// lines grouped into text blocks, and its language. Coordinates taken from the
// PDF are in the page's user space (points, origin at the lower left, y up).
namespace plumet::PDFImporter {

// An affine transform (a, b, c, d, e, f) as PDF writes it: a point (x, y)
// maps to (a x + c y + e, b x + d y + f).
struct Matrix {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    // This matrix applied first, then `then`: the "cm" product this × then.
    Matrix concatenated(const Matrix &then) const;
    // The bounding box of the unit square mapped by this matrix.
    PDFRect unitSquareBounds() const;

    bool operator==(const Matrix &) const = default;
};

// One picture drawn on a page.
struct PlacedImage {
    std::vector<std::uint8_t> data; // the bytes of the picture file; empty once out-sized
    bool isJPEG = false;            // data is a JPEG file (else PNG)
    PDFRect rect;                   // where it is drawn, in user space
    long long pixelsWidth = 0;      // the image's Width and Height in samples
    long long pixelsHeight = 0;

    double area() const { return rect.width() * rect.height(); }
    bool operator==(const PlacedImage &) const = default;
};

// The state of the scan of one page, shared by its operator handlers and by
// the scans of the forms it draws.
struct ScanState {
    std::vector<Matrix> ctm{Matrix{}}; // the graphics-state stack
    std::vector<PlacedImage> found;    // in painting order
    int depth = 0;                     // how many forms deep the scan is
    int drawCount = 0;                 // "Do" operators seen on this page, forms included
    // Only the largest picture so far keeps its bytes, so a page drawing
    // many big images holds one at a time.
    std::optional<std::size_t> largest;

    Matrix top() const { return ctm.empty() ? Matrix{} : ctm.back(); }
};

// At most this many "Do" operators are followed on one page; forms that draw
// forms many times over could otherwise multiply without end.
inline constexpr int maxDrawsPerPage = 10000;
// Forms nested deeper than this are not entered (depth counts from 0).
inline constexpr int maxFormDepth = 5;

// Where a trim lies on a page: the trim and its top-left corner measured from
// the page's left and top edges, in points.
struct TrimDetection {
    TrimSize trim;
    double offsetX = 0;
    double offsetY = 0;
    bool operator==(const TrimDetection &) const = default;
};

// A line of a page's text, in reading order once sorted.
struct TextLine {
    std::string text; // without U+FFFC, trimmed, never empty
    PDFRect rect;
    double size = 0; // font size in points
    bool bold = false;
    bool operator==(const TextLine &) const = default;
};

// One text block: the union of its rows' rects and its block text (paragraphs
// separated by an empty line, headings starting with "# ").
struct Group {
    PDFRect rect;
    std::string text;
    bool operator==(const Group &) const = default;
};

// What an import gives: the new book, not yet saved, and the notes for the
// author, one line each, in the order the import made them.
struct Report {
    Book book;
    std::vector<std::string> notes;
    bool operator==(const Report &) const = default;
};

// Picture key (16 hexadecimal digits) → the book-relative file written for it.
using PictureIndex = std::map<std::string, std::string>;

// Turns the picture-book PDF `pdf` into a book whose pictures are written
// under "images" in the book folder `into` (made when missing) and analysed
// there, several at once; the title is `title`, else the PDF's file name
// without its extension. Throws
// CommandError "Cannot open <file name> as a PDF." or "The PDF has no
// pages.", and the file system's error when a folder or picture cannot be
// written (pictures written before stay). A picture file is created only
// where nothing stands, never through a link: a name that is taken stops the
// import with the file system's error. When the pictures are yet to be
// analysed, which takes seconds, `whileAnalysing` (when given) is told their
// files (book-relative) once they are all written, before the analyses
// begin: work it starts then overlaps them. `created`, when given, receives
// the picture files (book-relative) the import created, also when it fails:
// those, and no other file in "images", are its own.
Report importPDF(const std::filesystem::path &pdf, const std::filesystem::path &into,
                 const std::optional<std::string> &title = std::nullopt,
                 const std::function<void(const std::vector<std::string> &)> &whileAnalysing = {},
                 std::vector<std::string> *created = nullptr);

// The trim of a page of the given size (points).
TrimDetection detectTrim(Size pageSize);
// The first note of an import: the first page's size, its trim and the
// number of pages.
std::string trimNote(Size pageSize, const TrimSize &trim, int pageCount);

// The four content-operator handlers of the picture scan: "q", "Q", "cm", "Do".
void pdfOpSave(PDFContentScanner &scanner, ScanState &state);
void pdfOpRestore(PDFContentScanner &scanner, ScanState &state);
void pdfOpConcat(PDFContentScanner &scanner, ScanState &state);
void pdfOpDo(PDFContentScanner &scanner, ScanState &state);
void handleDo(PDFContentScanner &scanner, ScanState &state);

// Scans page k of the document (counted from 1) for the pictures it draws,
// placed as the page is shown (PDFPageView): on a page that is not turned,
// in its user space. An unavailable page draws nothing.
std::vector<PlacedImage> scanPictures(const PDFDocument &document, int k);

// Raw 8-bit samples as PNG file bytes; nothing when they do not make a picture.
std::optional<std::vector<std::uint8_t>> rawToPNG(std::span<const std::uint8_t> samples,
                                                  const PDFObject &dict, long long w, long long h);

// Builds page k (id "p%02d") from the pictures found on it: keeps the largest,
// writes it under "images" in `root` unless its bytes were written already,
// and appends the page's notes. The file is created only where nothing
// stands (no file, no link); it is then in `index`. Throws the file system's
// error when a file cannot be created there.
Page picturePage(int k, const std::vector<PlacedImage> &found, const PDFRect &mediaBox,
                 const std::filesystem::path &root, PictureIndex &index,
                 std::vector<std::string> &notes);

// The text lines of the text layer's page `index` (from 0) in reading order;
// empty when there is no such page or it has no text.
std::vector<TextLine> textLines(const PDFTextDocument &document, int index);
// Whether two lines stand on one visual line: their vertical centres lie
// within half the smaller of their heights.
bool onSameRow(const PDFRect &a, const PDFRect &b);
// Sorts lines into reading order, keeping the order of lines that compare
// equal.
void sortReadingOrder(std::vector<TextLine> &lines);
// A page's lines merged into rows and grouped into text blocks.
std::vector<Group> blocks(const std::vector<TextLine> &lines);

// The text place around a block's rectangle (page space: points from the
// trim's top-left corner, y down): the block grown over the light cells of
// the picture connected to it, at most 10 % of the trim width to each side
// and 8 % of its height above and below; the block grown by 12 points when no
// light cell lies under it; the block itself when the raster is too coarse.
Rect zoneAround(const Rect &block, const PageRaster &raster, Size trim);
// The template a page gets from its first block's zone.
Template templateFor(const NRect &zone);
// The text blocks of a page from its groups: each group's rectangle moved
// from the page's user space (media box `box`) onto the trim, its zone grown
// over the page raster's light cells, in fractions of the trim, clamped and
// rounded; ids "text" for a lone block, else "text1", "text2", ….
std::vector<TextBlock> pageBlocks(const std::vector<Group> &groups, const PDFRect &box,
                                  const TrimDetection &trim, const PageRaster &raster,
                                  const std::string &lang);
// The side of a two-page picture a page shows: left when its picture looks
// wide, right when the page before it in the order has the same picture and
// looks wide, else none.
std::optional<SpreadSide> spreadSide(const Page &page, const Page *previous);

// The book's language from the text of all its pages' lines: one of the
// eighteen languages the import tells apart, else "en".
std::string recogniseLanguage(const std::vector<std::vector<TextLine>> &pages);
// Makes `code` the book's only language and gives it the title, or without
// one the PDF's file name without its extension.
void setLanguageAndTitle(Book &book, const std::string &code,
                         const std::optional<std::string> &title, const std::filesystem::path &pdf);
// The text size the original mostly used for body text (the median size of
// its body lines), rounded down to a half point; nothing when no line counts
// as body text.
std::optional<double> mostUsedTextSize(const std::vector<std::vector<TextLine>> &pages);
// The book's text size for the size the original mostly used: that size, or
// 14 when it is smaller.
double textSizeFor(double mostUsed);
// The book's text size for the pages' lines: `textSizeFor` of the size the
// original mostly used; nothing when no line counts as body text.
std::optional<double> estimateTextSize(const std::vector<std::vector<TextLine>> &pages);

// The note on the recognised language, the note on the text size (given the
// size the original mostly used; it tells when the book's size was raised
// above it) and the closing notes of a finished import.
std::string languageNote(const std::string &code);
std::string textSizeNote(double mostUsed);
std::vector<std::string> closingNotes(const Book &book, std::size_t distinctPictures);

} // namespace plumet::PDFImporter
