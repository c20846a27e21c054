#include "PDFModule.hpp"
#include "QPDFHandle.hpp"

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

std::optional<std::vector<PDFObject>> openDocument(const std::filesystem::path &file) {
    auto document = std::make_shared<QPDF>();
    try {
        document->setLogger(silentLogger());
        document->setSuppressWarnings(true);
        document->processFile(file.c_str());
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

} // namespace plumet::PDFModule
