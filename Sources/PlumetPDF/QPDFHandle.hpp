#pragma once

// A PDFObject as qpdf holds it: the object and the document it belongs to,
// kept open for as long as any of its objects lives.

#include "Platform/PDFReader/PDFObjectHandle.hpp"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <memory>

namespace plumet::PDFModule {

class QPDFHandle : public PDFObject::Handle {
  public:
    QPDFHandle(std::shared_ptr<QPDF> document, QPDFObjectHandle object)
        : document_(std::move(document)), object_(std::move(object)) {}

    bool isNull() const override;
    bool isDictionary() const override;
    bool isStream() const override;
    bool isArray() const override;
    std::optional<double> number() const override;
    std::optional<long long> integer() const override;
    std::optional<std::string> name() const override;
    std::optional<std::string> stringBytes() const override;
    PDFObject get(std::string_view key) const override;
    std::size_t count() const override;
    PDFObject at(std::size_t index) const override;
    PDFObject streamDictionary() const override;
    std::optional<PDFStreamData> streamData(std::uint64_t maxBytes,
                                            std::uint64_t maxPictureBytes) const override;
    std::optional<PDFRect> pageMediaBox() const override;
    std::optional<long long> pageRotation() const override;
    PDFObject pageResources() const override;
    void scanContents(bool asPage, PDFContentSink &sink) const override;

  private:
    PDFObject wrap(QPDFObjectHandle object) const;

    std::shared_ptr<QPDF> document_;
    // qpdf's handles answer questions through non-const functions.
    mutable QPDFObjectHandle object_;
};

inline PDFObject makePDFObject(const std::shared_ptr<QPDF> &document, QPDFObjectHandle object) {
    return PDFObject(std::make_shared<QPDFHandle>(document, std::move(object)));
}

} // namespace plumet::PDFModule
