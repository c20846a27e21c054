#pragma once

#include "Check/Issue.hpp"
#include "Layout/PageLayout.hpp"
#include "Model/Book.hpp"
#include "Model/TextMap.hpp"

#include <optional>
#include <string>
#include <vector>

namespace plumet {

// The state of one check run: what the passes share and what they produce.
// Made empty for every run and dropped when the report is built.
struct CheckRun {
    const Book &book;
    std::vector<std::string> editions; // the editions checked, in order
    std::string mainLang;              // the book's main edition, checked or not

    std::vector<Issue> issues;        // in the order produced
    TextKeyedMap<PageLayout> layouts; // page id + "|" + language code
    // Main-edition words per page; filled by the page pass only when the main
    // edition is checked.
    TextKeyedMap<int> wordTally;
    // Lowest print resolution per picture path, for pictures below 290 ppi.
    TextKeyedMap<double> resolutionTally;

    // `langs` absent: every edition of the book.
    CheckRun(const Book &book, const std::optional<std::vector<std::string>> &langs);

    void add(Issue issue) { issues.push_back(std::move(issue)); }
};

// `value` with exactly one decimal, as "%.1f" writes it, whatever the locale.
std::string oneDecimal(double value);

} // namespace plumet
