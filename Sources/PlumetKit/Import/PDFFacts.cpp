/*
 * Opens a PDF as text and reports its page count and first page's media box; it reports nothing
 * when it cannot be opened.
 */
#include "Import/PDFFacts.hpp"

#include "Platform/PDFReader/PDFTextDocument.hpp"

namespace plumet {

std::optional<PDFFacts> PDFFacts::read(const std::filesystem::path &file) {
    std::optional<PDFTextDocument> document = PDFTextDocument::open(file);
    if (!document)
        return std::nullopt;
    return PDFFacts{document->pageCount(), document->mediaBox(0)};
}

} // namespace plumet
