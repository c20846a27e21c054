#pragma once

#include "Platform/PdfReader/PdfObject.hpp"
#include "Platform/PdfReader/PdfPageView.hpp"
#include "Platform/PdfReader/PdfRect.hpp"

#include <filesystem>
#include <memory>
#include <optional>

class QPDF;

namespace plumet {

// A PDF file's structure: its pages, their boxes and contents, and the
// objects they draw. Warnings about damaged files are kept, never printed.
class PdfDocument {
  public:
    // Nothing when the file cannot be read as a PDF.
    static std::optional<PdfDocument> open(const std::filesystem::path &file);

    int pageCount() const;
    // Page k, counted from 1; nothing when there is no such page or its
    // object is damaged.
    std::optional<PdfObject> page(int k) const;
    // A page's media box, inherited from the page tree when the page has none
    // of its own, with its corners put in order. A page without any usable box
    // counts as US Letter, as PDF viewers take it.
    static PdfRect mediaBox(const PdfObject &page);
    // The page as a viewer shows it: its media box and its /Rotate,
    // inherited from the page tree when the page has none of its own.
    static PdfPageView view(const PdfObject &page);

  private:
    explicit PdfDocument(std::shared_ptr<QPDF> document);

    std::shared_ptr<QPDF> document_;
    std::vector<PdfObject> pages_;
};

} // namespace plumet
