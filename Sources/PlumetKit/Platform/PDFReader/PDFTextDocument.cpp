/*
 * Wraps the text layer that the PDF module's openText returns. open asks PDFLibrary's function
 * table for the pages and keeps them, and every query forwards to that Pages object unchanged.
 */
#include "Platform/PDFReader/PDFTextDocument.hpp"

#include "Platform/PDFReader/PDFLibrary.hpp"

namespace plumet {

std::optional<PDFTextDocument> PDFTextDocument::open(const std::filesystem::path &file) {
    std::unique_ptr<Pages> pages = PDFLibrary::functions().openText(file);
    // A null result from the module, for an unreadable or locked file, becomes no document.
    if (!pages)
        return std::nullopt;
    return PDFTextDocument(std::move(pages));
}

PDFTextDocument::PDFTextDocument(std::unique_ptr<Pages> pages) : pages_(std::move(pages)) {}
PDFTextDocument::PDFTextDocument(PDFTextDocument &&) noexcept = default;
PDFTextDocument &PDFTextDocument::operator=(PDFTextDocument &&) noexcept = default;
PDFTextDocument::~PDFTextDocument() = default;

// Only open builds a document, since the constructor is private, and it never keeps a null pages_.
int PDFTextDocument::pageCount() const { return pages_->pageCount(); }

std::optional<PDFRect> PDFTextDocument::mediaBox(int index) const {
    return pages_->mediaBox(index);
}

std::optional<PDFRect> PDFTextDocument::shownBox(int index) const {
    return pages_->shownBox(index);
}

std::optional<std::vector<PDFTextLine>> PDFTextDocument::lines(int index) const {
    return pages_->lines(index);
}

} // namespace plumet
