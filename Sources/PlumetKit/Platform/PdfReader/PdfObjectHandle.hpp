#pragma once

// The qpdf side of a PdfObject, shared by the PdfReader's own sources only.

#include "Platform/PdfReader/PdfObject.hpp"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <memory>

namespace plumet {

struct PdfObject::Handle {
    std::shared_ptr<QPDF> document;
    QPDFObjectHandle object;
};

inline PdfObject makePdfObject(const std::shared_ptr<QPDF> &document, QPDFObjectHandle object) {
    return PdfObject(std::make_shared<PdfObject::Handle>(PdfObject::Handle{document, object}));
}

} // namespace plumet
