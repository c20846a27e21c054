#include "PDFModule.hpp"

// The only symbol the module shows: everything else is built hidden.
extern "C" __attribute__((visibility("default"))) const plumet::PDFTable *plumet_pdf_table() {
    static const plumet::PDFTable table = [] {
        plumet::PDFTable t;
        t.openDocument = &plumet::PDFModule::openDocument;
        t.openText = &plumet::PDFModule::openText;
        t.needsPassword = &plumet::PDFModule::needsPassword;
        return t;
    }();
    return &table;
}
