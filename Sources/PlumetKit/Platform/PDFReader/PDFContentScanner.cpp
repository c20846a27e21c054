#include "Platform/PDFReader/PDFContentScanner.hpp"

#include "Platform/PDFReader/PDFObjectHandle.hpp"

#include <exception>
#include <utility>

namespace plumet {

// Operators take at most six operands; a stream that piles up thousands
// without an operator only needs its last few kept.
static constexpr std::size_t maxOperands = 4096;

namespace {

// Hands what the module's walk meets to the scanner.
class ScannerSink : public PDFContentSink {
  public:
    explicit ScannerSink(PDFContentScanner &scanner) : scanner_(scanner) {}
    void operand(PDFObject operand) override { scanner_.pushOperand(std::move(operand)); }
    void op(const std::string &name) override { scanner_.runOperator(name); }
    void inlineImage() override { scanner_.clearOperands(); }

  private:
    PDFContentScanner &scanner_;
};

} // namespace

void PDFContentScanner::scan() {
    const auto &handle = content_.source().handle();
    if (!handle)
        return;
    ScannerSink sink(*this);
    handle->scanContents(content_.isPage(), sink);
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
