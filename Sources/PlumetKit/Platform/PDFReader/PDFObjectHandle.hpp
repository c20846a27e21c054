#pragma once

// What the PDF module (qpdf, loaded on first use) implements behind a
// PDFObject. Only virtual functions defined here: the module builds its own
// copy of these classes and never calls into the library.

#include "Base/PDFRect.hpp"
#include "Platform/PDFReader/PDFObject.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plumet {

// What scanning a content stream meets, in order.
class PDFContentSink {
  public:
    virtual ~PDFContentSink() = default;
    virtual void operand(PDFObject operand) = 0;
    virtual void op(const std::string &name) = 0;
    virtual void inlineImage() = 0;
};

// The answers of PDFObject's functions of the same names.
struct PDFObject::Handle {
    virtual ~Handle() = default;

    virtual bool isNull() const = 0;
    virtual bool isDictionary() const = 0;
    virtual bool isStream() const = 0;
    virtual bool isArray() const = 0;
    virtual std::optional<double> number() const = 0;
    virtual std::optional<long long> integer() const = 0;
    virtual std::optional<std::string> name() const = 0;
    virtual std::optional<std::string> stringBytes() const = 0;
    virtual PDFObject get(std::string_view key) const = 0;
    virtual std::size_t count() const = 0;
    virtual PDFObject at(std::size_t index) const = 0;
    virtual PDFObject streamDictionary() const = 0;
    virtual std::optional<PDFStreamData> streamData(std::uint64_t maxBytes,
                                                    std::uint64_t maxPictureBytes) const = 0;

    // The object as a page: its media box with its corners in order (absent
    // without a usable one), its /Rotate and its resources, each inherited
    // from the page tree when the page has none of its own.
    virtual std::optional<PDFRect> pageMediaBox() const = 0;
    virtual std::optional<long long> pageRotation() const = 0;
    virtual PDFObject pageResources() const = 0;

    // Walks the object's content: a page's contents (`asPage`) or a form's
    // stream. Damaged content ends the walk where it broke.
    virtual void scanContents(bool asPage, PDFContentSink &sink) const = 0;
};

} // namespace plumet
