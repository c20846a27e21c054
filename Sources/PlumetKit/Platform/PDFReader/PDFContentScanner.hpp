#pragma once

#include "Platform/PDFReader/PDFContent.hpp"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace plumet {

// Walks the operators of one content stream and calls a handler for each
// operator that has one; every other operator (text objects, paths, inline
// images) passes without effect. A handler pops its operands from the
// scanner, last operand first.
class PDFContentScanner {
  public:
    using Handler = std::function<void(PDFContentScanner &)>;

    explicit PDFContentScanner(const PDFContent &content) : content_(content) {}

    void setHandler(const std::string &op, Handler handler) { handlers_[op] = std::move(handler); }

    // Scans the whole stream. A handler that fails on damaged input counts as
    // that operator being ignored; a stream that cannot be parsed further ends
    // the scan where it broke.
    void scan();

    std::optional<double> popNumber();
    std::optional<std::string> popName();

    const PDFContent &content() const { return content_; }

    // Used by the scan itself.
    void pushOperand(PDFObject operand);
    void runOperator(const std::string &op);
    void clearOperands() { operands_.clear(); }

  private:
    const PDFContent &content_;
    std::map<std::string, Handler> handlers_;
    std::vector<PDFObject> operands_;
};

} // namespace plumet
