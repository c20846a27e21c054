/*
 * Opens a PDF through the loaded PDF module, keeps its page objects, and answers page lookups,
 * boxes and rotations from their handles, with defaults where a page lacks them. Opening goes
 * through PDFLibrary::functions, so a missing or mismatched module surfaces as PDFLibraryError.
 */
#include "Platform/PDFReader/PDFDocument.hpp"

#include "Platform/PDFReader/PDFLibrary.hpp"
#include "Platform/PDFReader/PDFObjectHandle.hpp"

namespace plumet {

std::optional<PDFDocument> PDFDocument::open(const std::filesystem::path &file) {
    std::optional<std::vector<PDFObject>> pages = PDFLibrary::functions().openDocument(file);
    if (!pages)
        return std::nullopt;
    return PDFDocument(std::move(*pages));
}

bool PDFDocument::needsPassword(const std::filesystem::path &file) {
    return PDFLibrary::functions().needsPassword(file);
}

int PDFDocument::pageCount() const { return static_cast<int>(pages_.size()); }

std::optional<PDFObject> PDFDocument::page(int k) const {
    // k counts from 1: for three pages, 1 to 3 map to indices 0 to 2, while 0 or 4 give nothing.
    if (k < 1 || k > pageCount())
        return std::nullopt;
    const PDFObject &page = pages_[static_cast<std::size_t>(k - 1)];
    if (!page.isDictionary())
        return std::nullopt;
    return page;
}

PDFRect PDFDocument::mediaBox(const PDFObject &page) {
    // 612 × 792 points is 8.5 × 11 inches at 72 points to the inch.
    const PDFRect letter{0, 0, 612, 792};
    std::optional<PDFRect> box = page.handle() ? page.handle()->pageMediaBox() : std::nullopt;
    // A box with zero or negative width or height, such as all zeros, also falls back to Letter.
    if (!box || box->width() <= 0 || box->height() <= 0)
        return letter;
    return *box;
}

PDFPageView PDFDocument::view(const PDFObject &page) {
    PDFPageView view{mediaBox(page), 0};
    if (!page.handle())
        return view;
    // A /Rotate of 450 becomes 90, -90 becomes 270 and 45 becomes 0; without one the rotation
    // stays 0.
    if (std::optional<long long> rotate = page.handle()->pageRotation())
        view.rotation = PDFPageView::normalizedRotation(*rotate);
    return view;
}

} // namespace plumet
