/*
 * Builds the inputs and read-back helpers for the export tests: numbered books, one-line text
 * layouts set in Andika, solid-colour PNG files, and the decoded JPEG background of a PDF page. A
 * test makes a Book with bookOf and passes Layouts::layouter() to the exporter. Each page then
 * gets the layout stored under its id in `special`, or one line "Page <id>". Afterwards
 * pageBackground pulls the picture back out of the PDF, and looksLike compares its pixels with a
 * colour.
 */
#pragma once

// Books, hand-made page layouts and read-back helpers for the export tests:
// the exporters are driven with layouts made here, so each test shows exactly
// what is drawn where.

#include "Export/Exporter.hpp"
#include "Export/ExporterSteps.hpp"
#include "Layout/PageLayout.hpp"
#include "Model/Book.hpp"
#include "Platform/ImageCodec/ImageCodec.hpp"
#include "Platform/TextEngine/Typesetter.hpp"

#include "PlumetKit/TestSupport/PDFFixtures.hpp"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <cstdio>
#include <map>
#include <optional>
#include <string>

namespace plumet::testing {

// Page ids are "p" plus the number padded to two digits, kept in order; bookOf(3) gives p01, p02,
// p03. Zero or fewer pages gives a book with no pages. The title is set only in `lang`.
inline Book bookOf(int pages, const std::string &lang = "en", const std::string &title = "Fox") {
    Book book;
    book.languages = {lang};
    book.title[lang] = title;
    for (int i = 1; i <= pages; ++i) {
        char id[16];
        std::snprintf(id, sizeof id, "p%02d", i);
        book.pages[id] = Page{.id = id};
        book.order.push_back(id);
    }
    return book;
}

inline Font andika(double size) {
    // Static, so the font file is opened on the first call and every later Font shares that face.
    static FontFaceRef face =
        FontFace::open(std::string(PLUMET_TEST_FONTS_DIR) + "/Andika-Regular.ttf");
    return {face, size};
}

inline LaidLine laidLine(const std::string &text, double x, double baseline, double size = 18) {
    Typesetter setter(text, andika(size), TextColor{0, 0, 0, 1});
    LaidLine line;
    line.ctLine = setter.createLine(0, setter.length());
    line.text = text;
    line.x = x;
    line.baseline = baseline;
    // Trailing whitespace is left out of the width, so "Fox " measures like "Fox".
    line.width = line.ctLine->width - line.ctLine->trailingWhitespaceWidth;
    line.ascent = line.ctLine->ascent;
    line.descent = line.ctLine->descent;
    return line;
}

// One block, "b1", holding a single laid line.
inline PageLayout layoutWithText(const std::string &pageID, const std::string &text, double x,
                                 double baseline, double size = 18) {
    PageLayout layout;
    layout.pageID = pageID;
    BlockLayout block;
    block.blockID = "b1";
    block.lines.push_back(laidLine(text, x, baseline, size));
    layout.blocks.push_back(block);
    return layout;
}

// Every page gets the line "Page <id>" at (100, 300) unless a test says otherwise.
struct Layouts {
    std::map<std::string, PageLayout> special;
    Exporter::PageLayouter layouter() const {
        // The lambda captures `this`, so the Layouts must outlive every call of the returned
        // layouter. A matching `special` entry is returned as a copy.
        return [this](const Page &page) {
            if (auto found = special.find(page.id); found != special.end())
                return found->second;
            return layoutWithText(page.id, "Page " + page.id, 100, 300);
        };
    }
};

inline constexpr std::uint32_t red = RGBAImage::pack(255, 255, 0, 0);
inline constexpr std::uint32_t green = RGBAImage::pack(255, 0, 255, 0);
inline constexpr std::uint32_t blue = RGBAImage::pack(255, 0, 0, 255);

inline void writePicture(const std::filesystem::path &file, std::uint32_t colour, int width = 64,
                         int height = 64) {
    RGBAImage image;
    image.width = width;
    image.height = height;
    // The product is taken in size_t so that width times height is not computed in int.
    image.pixels.assign(std::size_t(width) * height, colour);
    // The parent folders are made first, so a picture can be written into a folder that does not
    // exist yet.
    std::filesystem::create_directories(file.parent_path());
    Exporter::writePNG(image, file);
}

// Near in every channel: JPEG moves colours a little.
inline bool looksLike(std::uint32_t pixel, std::uint32_t colour, int tolerance = 40) {
    // Only red, green and blue are compared; alpha is ignored. With the tolerance of 40, a red
    // channel of 220 against 255 differs by 35 and passes.
    return std::abs(RGBAImage::red(pixel) - RGBAImage::red(colour)) <= tolerance &&
           std::abs(RGBAImage::green(pixel) - RGBAImage::green(colour)) <= tolerance &&
           std::abs(RGBAImage::blue(pixel) - RGBAImage::blue(colour)) <= tolerance;
}

// The JPEG picture drawn on a page of a PDF, decoded; absent when the page has none.
inline std::optional<RGBAImage> pageBackground(const std::filesystem::path &file, int index) {
    QPDF pdf;
    pdf.processFile(file.c_str());
    auto pages = QPDFPageDocumentHelper(pdf).getAllPages();
    // An index past the last page gives no image rather than failing.
    if (index >= int(pages.size()))
        return std::nullopt;
    // getImages yields the page's images by name. The first one filtered as /DCTDecode is taken,
    // and images with other filters are skipped.
    for (auto &[name, image] : pages[std::size_t(index)].getImages()) {
        if (!image.getDict().getKey("/Filter").isNameAndEquals("/DCTDecode"))
            continue;
        // The raw, still-encoded stream is the JPEG file itself, which ImageCodec decodes.
        auto raw = image.getRawStreamData();
        std::vector<std::uint8_t> bytes(raw->getBuffer(), raw->getBuffer() + raw->getSize());
        return ImageCodec::decode(bytes);
    }
    return std::nullopt;
}

} // namespace plumet::testing
