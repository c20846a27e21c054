#include "Platform/PDFReader/PDFDocument.hpp"

#include "Platform/PDFReader/PDFObjectHandle.hpp"

#include <qpdf/QPDFLogger.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <exception>

namespace plumet {

static std::shared_ptr<QPDFLogger> silentLogger() {
    auto logger = QPDFLogger::create();
    logger->setInfo(logger->discard());
    logger->setWarn(logger->discard());
    logger->setError(logger->discard());
    return logger;
}

std::optional<PDFDocument> PDFDocument::open(const std::filesystem::path &file) {
    try {
        auto document = std::make_shared<QPDF>();
        document->setLogger(silentLogger());
        document->setSuppressWarnings(true);
        document->processFile(file.c_str());
        return PDFDocument(std::move(document));
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

PDFDocument::PDFDocument(std::shared_ptr<QPDF> document) : document_(std::move(document)) {
    try {
        for (auto &page : QPDFPageDocumentHelper(*document_).getAllPages())
            pages_.push_back(makePDFObject(document_, page.getObjectHandle()));
    } catch (const std::exception &) {
        // A page tree that cannot be walked holds no pages we can use.
    }
}

int PDFDocument::pageCount() const { return static_cast<int>(pages_.size()); }

std::optional<PDFObject> PDFDocument::page(int k) const {
    if (k < 1 || k > pageCount())
        return std::nullopt;
    const PDFObject &page = pages_[static_cast<std::size_t>(k - 1)];
    if (!page.isDictionary())
        return std::nullopt;
    return page;
}

PDFRect PDFDocument::mediaBox(const PDFObject &page) {
    const PDFRect letter{0, 0, 612, 792};
    if (!page.handle())
        return letter;
    try {
        QPDFObjectHandle box = QPDFPageObjectHelper(page.handle()->object).getMediaBox(false);
        if (!box.isArray() || box.getArrayNItems() != 4)
            return letter;
        double v[4];
        for (int i = 0; i < 4; ++i) {
            QPDFObjectHandle item = box.getArrayItem(i);
            if (!item.isNumber())
                return letter;
            v[i] = item.getNumericValue();
        }
        PDFRect rect{std::min(v[0], v[2]), std::min(v[1], v[3]), std::max(v[0], v[2]),
                     std::max(v[1], v[3])};
        if (rect.width() <= 0 || rect.height() <= 0)
            return letter;
        return rect;
    } catch (const std::exception &) {
        return letter;
    }
}

PDFPageView PDFDocument::view(const PDFObject &page) {
    PDFPageView view{mediaBox(page), 0};
    if (!page.handle())
        return view;
    try {
        QPDFObjectHandle rotate =
            QPDFPageObjectHelper(page.handle()->object).getAttribute("/Rotate", false);
        if (rotate.isInteger())
            view.rotation = PDFPageView::normalizedRotation(rotate.getIntValue());
    } catch (const std::exception &) {
        // A damaged entry turns nothing.
    }
    return view;
}

} // namespace plumet
