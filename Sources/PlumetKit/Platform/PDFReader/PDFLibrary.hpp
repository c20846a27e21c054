#pragma once

#include "Platform/PDFReader/PDFTable.hpp"

#include <stdexcept>

namespace plumet {

// The PDF module not found or not ours: the installation is incomplete.
class PDFLibraryError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

namespace PDFLibrary {

// The PDF module's functions, loaded once per process on first use (see
// LoadableModule::load; installed as "<libdir>/talewick/plumet-pdf.so"):
// only an import reads PDF files, and qpdf and poppler bring some forty
// libraries that every other command would load for nothing. Throws
// `PDFLibraryError` when the module is missing or does not match this
// library; later calls throw again.
const PDFTable &functions();

} // namespace PDFLibrary
} // namespace plumet
