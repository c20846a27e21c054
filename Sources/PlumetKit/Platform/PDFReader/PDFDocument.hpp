#pragma once

#include "Base/PDFRect.hpp"
#include "Platform/PDFReader/PDFObject.hpp"
#include "Platform/PDFReader/PDFPageView.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace plumet {

// A PDF file's structure: its pages, their boxes and contents, and the
// objects they draw. Warnings about damaged files are kept, never printed.
class PDFDocument {
  public:
    // Nothing when the file cannot be read as a PDF.
    static std::optional<PDFDocument> open(const std::filesystem::path &file);
    // Whether the file is a PDF that opens only with its password, which a
    // book import never has.
    static bool needsPassword(const std::filesystem::path &file);

    int pageCount() const;
    // Page k, counted from 1; nothing when there is no such page or its
    // object is damaged.
    std::optional<PDFObject> page(int k) const;
    // A page's media box, inherited from the page tree when the page has none
    // of its own, with its corners put in order. A page without any usable box
    // counts as US Letter, as PDF viewers take it.
    static PDFRect mediaBox(const PDFObject &page);
    // The page as a viewer shows it: its media box and its /Rotate,
    // inherited from the page tree when the page has none of its own.
    static PDFPageView view(const PDFObject &page);

  private:
    explicit PDFDocument(std::vector<PDFObject> pages) : pages_(std::move(pages)) {}

    // Each keeps the file open.
    std::vector<PDFObject> pages_;
};

} // namespace plumet
