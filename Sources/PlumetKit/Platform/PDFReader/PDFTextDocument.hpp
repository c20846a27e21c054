#pragma once

#include "Base/PDFRect.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace plumet {

struct PDFFont {
    std::string name;
    double size = 0; // points, as drawn on the page
    bool operator==(const PDFFont &) const = default;
};

// One visual line of a page's text layer: its words joined, its bounds in the
// page's user space (y upwards) and the font of its first word when the PDF
// tells it.
struct PDFTextLine {
    std::string text; // UTF-8
    PDFRect rect;
    std::optional<PDFFont> font;
    bool operator==(const PDFTextLine &) const = default;
};

// The text layer of a PDF file.
class PDFTextDocument {
  public:
    // What the PDF module (poppler, loaded on first use) implements behind
    // the document: the answers of the functions of the same names. Only
    // virtual functions defined here, so the module needs none of the
    // library's code.
    class Pages {
      public:
        virtual ~Pages() = default;
        virtual int pageCount() const = 0;
        virtual std::optional<PDFRect> mediaBox(int index) const = 0;
        virtual std::optional<PDFRect> shownBox(int index) const = 0;
        virtual std::optional<std::vector<PDFTextLine>> lines(int index) const = 0;
    };

    // Nothing when the file cannot be read as a PDF (or is locked).
    static std::optional<PDFTextDocument> open(const std::filesystem::path &file);

    PDFTextDocument(PDFTextDocument &&) noexcept;
    PDFTextDocument &operator=(PDFTextDocument &&) noexcept;
    ~PDFTextDocument();

    int pageCount() const;
    // The media box of the page with 0-based `index`; nothing for no page.
    std::optional<PDFRect> mediaBox(int index) const;
    // The same box as a viewer shows the page, turned by its /Rotate (see
    // PDFPageView); the page's own media box when it is not turned.
    std::optional<PDFRect> shownBox(int index) const;
    // The page's lines: its words in the text layer's order, a word joining
    // the line before it when their vertical centres lie within half the
    // smaller of their heights. Bounds are in shown space: the page as a
    // viewer shows it, so that a turned page reads across. Nothing when there
    // is no such page.
    std::optional<std::vector<PDFTextLine>> lines(int index) const;

  private:
    explicit PDFTextDocument(std::unique_ptr<Pages> pages);

    std::unique_ptr<Pages> pages_;
};

} // namespace plumet
