#pragma once

#include "Check/Issue.hpp"
#include "Layout/PageLayout.hpp"
#include "Model/Book.hpp"
#include "Model/TextMap.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plumet {

// The result of one check: its findings in the order the checker made them
// and every page layout it computed, kept so that nothing is laid out twice.
// A plain value; holders replace it with a newer one.
struct CheckReport {
    std::vector<Issue> issues;
    // Page id + "|" + language code → the page's layout in that edition.
    TextKeyedMap<PageLayout> layouts;

    // The layout the check made for the page in the edition, or absent.
    const PageLayout *layout(std::string_view page, std::string_view lang) const;

    // The issues of that page (never the book-level ones), in report order.
    std::vector<Issue> issuesOf(std::string_view page) const;

    int errors() const;
    int warnings() const;

    // The highest level among the page's issues in the edition: those of
    // another edition do not count, those without an edition always do, and
    // every issue of the page counts when `lang` is absent. Absent when none
    // counts.
    std::optional<Issue::Level> worst(std::string_view page,
                                      std::optional<std::string_view> lang) const;

    // The report as plain text: errors, then warnings, then infos; within a
    // level book-level findings first, then by page in reading order. The
    // book supplies the page numbers.
    std::string text(const Book &book) const;

    // The key of `layouts` for a page and an edition.
    static std::string key(std::string_view page, std::string_view lang);

    bool operator==(const CheckReport &) const = default;
};

} // namespace plumet
