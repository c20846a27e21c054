#pragma once

#include "Platform/PDFReader/PDFObject.hpp"

#include <string_view>

namespace plumet {

// A content stream to scan: a page's contents, or a form XObject's stream
// drawn from inside another content stream (its parent). Resource names are
// looked up in its own resources first, then in its parent's, so a form
// without resources of its own still finds what its page provides.
class PDFContent {
  public:
    // A page's contents (the page dictionary, with its inherited resources).
    static PDFContent page(const PDFObject &pageObject);
    // A form's contents; `resources` are the form's "Resources", or its own
    // stream dictionary when it has none.
    static PDFContent form(const PDFObject &formStream, const PDFObject &resources,
                           const PDFContent &parent);

    // The resource `name` of `category` ("XObject", ...), or null.
    PDFObject resource(std::string_view category, std::string_view name) const;

    const PDFObject &source() const { return source_; }
    bool isPage() const { return isPage_; }

  private:
    PDFContent(PDFObject source, PDFObject resources, const PDFContent *parent, bool isPage)
        : source_(std::move(source)), resources_(std::move(resources)), parent_(parent),
          isPage_(isPage) {}

    PDFObject source_;
    PDFObject resources_;
    const PDFContent *parent_ = nullptr;
    bool isPage_ = false;
};

} // namespace plumet
