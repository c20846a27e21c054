#include "PDFModule.hpp"
#include "QPDFHandle.hpp"

#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFLogger.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <exception>

namespace plumet::PDFModule {

static std::shared_ptr<QPDFLogger> silentLogger() {
    auto logger = QPDFLogger::create();
    logger->setInfo(logger->discard());
    logger->setWarn(logger->discard());
    logger->setError(logger->discard());
    return logger;
}

static void process(QPDF &document, const std::filesystem::path &file) {
    document.setLogger(silentLogger());
    document.setSuppressWarnings(true);
    document.processFile(file.c_str());
}

std::optional<std::vector<PDFObject>> openDocument(const std::filesystem::path &file) {
    auto document = std::make_shared<QPDF>();
    try {
        process(*document, file);
    } catch (const std::exception &) {
        return std::nullopt;
    }
    std::vector<PDFObject> pages;
    try {
        for (auto &page : QPDFPageDocumentHelper(*document).getAllPages())
            pages.push_back(makePDFObject(document, page.getObjectHandle()));
    } catch (const std::exception &) {
        // A page tree that cannot be walked holds no pages we can use.
        pages.clear();
    }
    return pages;
}

// A file encrypted with a user password (not only an owner password, which
// restricts printing or copying but opens without asking) is refused with
// qpdf's password error.
bool needsPassword(const std::filesystem::path &file) {
    QPDF document;
    try {
        process(document, file);
    } catch (const QPDFExc &error) {
        return error.getErrorCode() == qpdf_e_password;
    } catch (const std::exception &) {
    }
    return false;
}

} // namespace plumet::PDFModule
