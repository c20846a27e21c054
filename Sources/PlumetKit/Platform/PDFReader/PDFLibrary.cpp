/*
 * Loads the PDF module once per process and hands out its function table.
 */
#include "Platform/PDFReader/PDFLibrary.hpp"

#include "Platform/LoadableModule.hpp"

#include <mutex>

namespace plumet::PDFLibrary {

const PDFTable &functions() {
    static LoadableModule::Loaded loaded;
    static std::once_flag once;
    // call_once runs the load a single time even across threads; a failed result is kept, so every
    // later call throws the same message without trying again.
    std::call_once(once, [] {
        loaded = LoadableModule::load(PLUMET_PDF_BUILD_PATH, PLUMET_PDF_INSTALL_PATH,
                                      "plumet_pdf_table", "The PDF reading module",
                                      LoadableModule::openTable<decltype(&plumet_pdf_table)>);
    });
    if (!loaded.table)
        throw PDFLibraryError(loaded.error);
    return *static_cast<const PDFTable *>(loaded.table);
}

} // namespace plumet::PDFLibrary
