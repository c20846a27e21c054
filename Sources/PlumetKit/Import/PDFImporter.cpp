#include "Import/PDFImporter.hpp"

#include "Analysis/ImageAnalyzer.hpp"
#include "Layout/LayoutEngine.hpp"
#include "Model/CommandError.hpp"
#include "Platform/PDFReader/PDFDocument.hpp"
#include "Platform/PDFReader/PDFTextDocument.hpp"
#include "Storage/BookPaths.hpp"

#include <utility>

namespace plumet::PDFImporter {

namespace fs = std::filesystem;

// Whether the book's pictures are yet to be analysed, as the first one is:
// unless the folder's cache knows them (an earlier import into it), they all
// are.
static bool needsAnalyses(const std::string &picture, const fs::path &into) {
    auto file = BookPaths::pictureFile(into, picture);
    return file && !ImageAnalyzer::isReady(*file, BookPaths::cacheFolder(into));
}

// The pages with pictures: each page's largest picture written once under
// "images", the pages in PDF order. Beside them, each page's shown box (absent
// for a page the PDF cannot supply) and text lines. The notes of the pages are
// kept apart because they follow the language note, which needs every page's
// text. From the first picture on, when it is yet to be analysed, `engines`
// makes what the analyses need while the other pages are read.
static std::vector<Page> readPages(const PDFDocument &document, const PDFTextDocument &text,
                                   const fs::path &into, PictureIndex &index,
                                   std::vector<std::optional<PDFRect>> &boxes,
                                   std::vector<std::vector<TextLine>> &lines,
                                   std::vector<std::string> &pageNotes,
                                   std::optional<ImageAnalyzer::EnginesAhead> &engines) {
    std::vector<Page> pages;
    bool firstPicture = true;
    for (int k = 1; k <= document.pageCount(); ++k) {
        std::optional<PDFRect> box;
        std::vector<TextLine> pageLines;
        auto pageObject = document.page(k);
        std::vector<PlacedImage> found;
        if (pageObject) {
            box = PDFDocument::view(*pageObject).shownBox();
            found = scanPictures(document, k);
            pageLines = textLines(text, k - 1);
        }
        // Written at once, so that only one page's pictures are held at a time.
        pages.push_back(picturePage(k, found, box.value_or(PDFRect{}), into, index, pageNotes));
        if (firstPicture && pages.back().image) {
            firstPicture = false;
            if (needsAnalyses(*pages.back().image, into))
                engines.emplace(document.pageCount() - k + 1);
        }
        boxes.push_back(box);
        lines.push_back(std::move(pageLines));
    }
    return pages;
}

// Every picture of the new book analysed, several at once, so that placing
// the text and the check that follows an import find them ready.
static void analysePictures(const PictureIndex &index, const fs::path &into) {
    std::vector<fs::path> pictures;
    for (const auto &[key, name] : index)
        if (auto file = BookPaths::pictureFile(into, name))
            pictures.push_back(*file);
    ImageAnalyzer::analyses(pictures, BookPaths::cacheFolder(into));
}

// Every page's text blocks with their text places grown over the picture's
// light cells, its template from the first block, and its side of a
// two-page picture.
static void placeText(Book &book, const fs::path &into,
                      const std::vector<std::optional<PDFRect>> &boxes,
                      const std::vector<std::vector<TextLine>> &lines, const TrimDetection &trim) {
    LayoutEngine engine(book, into);
    const std::string lang = book.mainLanguage();
    for (std::size_t j = 0; j < book.order.size(); ++j) {
        Page *stored = book.pages.get(book.order[j]);
        if (!stored)
            continue;
        // Blocks and templates do not change what the next page compares
        // with: the picture and whether it looked wide.
        const Page *previous = j > 0 ? book.pages.get(book.order[j - 1]) : nullptr;
        Page page = *stored;
        page.spread = spreadSide(page, previous);
        if (j < boxes.size() && boxes[j]) {
            std::vector<Group> groups = blocks(lines[j]);
            // Only a page with text needs its picture's raster.
            if (!groups.empty()) {
                const PageRaster &raster = engine.raster(page, lang);
                page.blocks = pageBlocks(groups, *boxes[j], trim, raster, lang);
                page.pageTemplate = templateFor(page.blocks.front().zone);
            }
        }
        *stored = std::move(page);
    }
}

// Tells the caller the picture files an import created.
static void tellCreated(const PictureIndex &index, std::vector<std::string> *created) {
    if (!created)
        return;
    for (const auto &[key, name] : index)
        created->push_back(name);
}

Report importPDF(const fs::path &pdf, const fs::path &into, const std::optional<std::string> &title,
                 const std::function<void(const std::vector<std::string> &)> &whileAnalysing,
                 std::vector<std::string> *created) {
    auto document = PDFDocument::open(pdf);
    auto text = PDFTextDocument::open(pdf);
    if ((!document || !text) && PDFDocument::needsPassword(pdf))
        throw CommandError("Cannot open " + pdf.filename().string() +
                           ": the PDF needs a password. Import a copy saved without one.");
    if (!document || !text)
        throw CommandError("Cannot open " + pdf.filename().string() + " as a PDF.");
    fs::create_directories(into / "images");
    int pageCount = document->pageCount();
    auto firstPage = document->page(1);
    if (pageCount == 0 || !firstPage)
        throw CommandError("The PDF has no pages.");

    Report report;
    // Pages are taken as a viewer shows them: a turned page by its turned box.
    PDFRect firstBox = PDFDocument::view(*firstPage).shownBox();
    Size firstSize{firstBox.width(), firstBox.height()};
    TrimDetection trim = detectTrim(firstSize);
    report.notes.push_back(trimNote(firstSize, trim.trim, pageCount));

    Book &book = report.book;
    book.trim = trim.trim;
    book.title = TextMap{};

    PictureIndex index;
    std::vector<std::optional<PDFRect>> boxes;
    std::vector<std::vector<TextLine>> lines;
    std::vector<std::string> pageNotes;
    std::optional<ImageAnalyzer::EnginesAhead> engines;
    std::vector<Page> pages;
    try {
        pages = readPages(*document, *text, into, index, boxes, lines, pageNotes, engines);
    } catch (...) {
        tellCreated(index, created);
        throw;
    }
    tellCreated(index, created);
    if (engines && whileAnalysing) {
        std::vector<std::string> written;
        for (const auto &[key, name] : index)
            written.push_back(name);
        whileAnalysing(written);
    }

    std::string lang = recogniseLanguage(lines);
    setLanguageAndTitle(book, lang, title, pdf);
    report.notes.push_back(languageNote(lang));
    report.notes.insert(report.notes.end(), pageNotes.begin(), pageNotes.end());

    for (Page &page : pages) {
        book.order.push_back(page.id);
        book.pages.insert_or_assign(page.id, std::move(page));
    }
    auto ordered = book.orderedPages();
    if (!ordered.empty() && ordered.front().image)
        book.cover.front = ordered.front().image;

    analysePictures(index, into);
    placeText(book, into, boxes, lines, trim);

    if (auto mostUsed = mostUsedTextSize(lines)) {
        book.style.size = textSizeFor(*mostUsed);
        report.notes.push_back(textSizeNote(*mostUsed));
    }
    auto closing = closingNotes(book, index.size());
    report.notes.insert(report.notes.end(), closing.begin(), closing.end());
    return report;
}

} // namespace plumet::PDFImporter
