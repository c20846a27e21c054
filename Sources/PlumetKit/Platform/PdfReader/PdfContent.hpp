#pragma once

#include "Platform/PdfReader/PdfObject.hpp"

#include <string_view>

namespace plumet {

// A content stream to scan: a page's contents, or a form XObject's stream
// drawn from inside another content stream (its parent). Resource names are
// looked up in its own resources first, then in its parent's, so a form
// without resources of its own still finds what its page provides.
class PdfContent {
  public:
    // A page's contents (the page dictionary, with its inherited resources).
    static PdfContent page(const PdfObject &pageObject);
    // A form's contents; `resources` are the form's "Resources", or its own
    // stream dictionary when it has none.
    static PdfContent form(const PdfObject &formStream, const PdfObject &resources,
                           const PdfContent &parent);

    // The resource `name` of `category` ("XObject", ...), or null.
    PdfObject resource(std::string_view category, std::string_view name) const;

    const PdfObject &source() const { return source_; }
    bool isPage() const { return isPage_; }

  private:
    PdfContent(PdfObject source, PdfObject resources, const PdfContent *parent, bool isPage)
        : source_(std::move(source)), resources_(std::move(resources)), parent_(parent),
          isPage_(isPage) {}

    PdfObject source_;
    PdfObject resources_;
    const PdfContent *parent_ = nullptr;
    bool isPage_ = false;
};

} // namespace plumet
