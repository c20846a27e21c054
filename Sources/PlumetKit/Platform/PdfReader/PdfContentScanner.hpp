#pragma once

#include "Platform/PdfReader/PdfContent.hpp"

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
class PdfContentScanner {
  public:
    using Handler = std::function<void(PdfContentScanner &)>;

    explicit PdfContentScanner(const PdfContent &content) : content_(content) {}

    void setHandler(const std::string &op, Handler handler) { handlers_[op] = std::move(handler); }

    // Scans the whole stream. A handler that fails on damaged input counts as
    // that operator being ignored; a stream that cannot be parsed further ends
    // the scan where it broke.
    void scan();

    std::optional<double> popNumber();
    std::optional<std::string> popName();

    const PdfContent &content() const { return content_; }

    // Used by the scan itself.
    void pushOperand(PdfObject operand);
    void runOperator(const std::string &op);
    void clearOperands() { operands_.clear(); }

  private:
    const PdfContent &content_;
    std::map<std::string, Handler> handlers_;
    std::vector<PdfObject> operands_;
};

} // namespace plumet
