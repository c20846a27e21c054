#pragma once

// The qpdf side of a PDFObject, shared by the PDFReader's own sources only.

#include "Platform/PDFReader/PDFObject.hpp"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <memory>

namespace plumet {

struct PDFObject::Handle {
    std::shared_ptr<QPDF> document;
    QPDFObjectHandle object;
};

inline PDFObject makePDFObject(const std::shared_ptr<QPDF> &document, QPDFObjectHandle object) {
    return PDFObject(std::make_shared<PDFObject::Handle>(PDFObject::Handle{document, object}));
}

} // namespace plumet
