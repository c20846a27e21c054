#include "Platform/PDFReader/PDFContentScanner.hpp"

#include "Platform/PDFReader/PDFObjectHandle.hpp"

#include <qpdf/QPDFPageObjectHelper.hh>

#include <exception>

namespace plumet {

// Operators take at most six operands; a stream that piles up thousands
// without an operator only needs its last few kept.
static constexpr std::size_t maxOperands = 4096;

namespace {

class Callbacks : public QPDFObjectHandle::ParserCallbacks {
  public:
    Callbacks(PDFContentScanner &scanner, std::shared_ptr<QPDF> document)
        : scanner_(scanner), document_(std::move(document)) {}

    void handleObject(QPDFObjectHandle object) override {
        if (object.isOperator()) {
            scanner_.runOperator(object.getOperatorValue());
            return;
        }
        if (object.isInlineImage()) {
            scanner_.clearOperands();
            return;
        }
        scanner_.pushOperand(makePDFObject(document_, object));
    }
    void handleEOF() override {}

  private:
    PDFContentScanner &scanner_;
    std::shared_ptr<QPDF> document_;
};

} // namespace

void PDFContentScanner::scan() {
    const auto &handle = content_.source().handle();
    if (!handle)
        return;
    Callbacks callbacks(*this, handle->document);
    try {
        if (content_.isPage())
            QPDFPageObjectHelper(handle->object).parseContents(&callbacks);
        else if (handle->object.isStream())
            handle->object.parseAsContents(&callbacks);
    } catch (const std::exception &) {
        // Damaged content: what was scanned before the damage stands.
    }
    operands_.clear();
}

void PDFContentScanner::pushOperand(PDFObject operand) {
    if (operands_.size() >= maxOperands)
        operands_.erase(operands_.begin(), operands_.begin() + maxOperands / 2);
    operands_.push_back(std::move(operand));
}

void PDFContentScanner::runOperator(const std::string &op) {
    auto it = handlers_.find(op);
    if (it != handlers_.end()) {
        try {
            it->second(*this);
        } catch (const std::exception &) {
            // A damaged operand, resource or stream: this operator is ignored.
        }
    }
    operands_.clear();
}

std::optional<double> PDFContentScanner::popNumber() {
    if (operands_.empty())
        return std::nullopt;
    PDFObject top = std::move(operands_.back());
    operands_.pop_back();
    return top.number();
}

std::optional<std::string> PDFContentScanner::popName() {
    if (operands_.empty())
        return std::nullopt;
    PDFObject top = std::move(operands_.back());
    operands_.pop_back();
    return top.name();
}

} // namespace plumet
