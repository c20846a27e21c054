#include "Check/CheckReport.hpp"

#include "Model/PageNumbers.hpp"
#include "Model/TextMap.hpp"

#include <algorithm>
#include <cstddef>

namespace plumet {

std::string CheckReport::key(std::string_view page, std::string_view lang) {
    std::string key(page);
    key += '|';
    key += lang;
    return key;
}

const PageLayout *CheckReport::layout(std::string_view page, std::string_view lang) const {
    auto it = layouts.find(key(page, lang));
    return it == layouts.end() ? nullptr : &it->second;
}

static bool isOnPage(const Issue &issue, std::string_view page) {
    return issue.page && sameText(*issue.page, page);
}

std::vector<Issue> CheckReport::issuesOf(std::string_view page) const {
    std::vector<Issue> found;
    for (const Issue &issue : issues) {
        if (isOnPage(issue, page))
            found.push_back(issue);
    }
    return found;
}

static int countLevel(const std::vector<Issue> &issues, Issue::Level level) {
    return static_cast<int>(std::count_if(
        issues.begin(), issues.end(), [&](const Issue &issue) { return issue.level == level; }));
}

int CheckReport::errors() const { return countLevel(issues, Issue::Level::error); }

int CheckReport::warnings() const { return countLevel(issues, Issue::Level::warning); }

std::optional<Issue::Level> CheckReport::worst(std::string_view page,
                                               std::optional<std::string_view> lang) const {
    std::optional<Issue::Level> worst;
    for (const Issue &issue : issues) {
        if (!isOnPage(issue, page))
            continue;
        // A finding about the page as a whole counts for every edition.
        bool counts = !lang || !issue.lang || sameText(*issue.lang, *lang);
        if (counts && (!worst || issue.level > *worst))
            worst = issue.level;
    }
    return worst;
}

// The page's position in the reading order, 0 without a page or when the
// order does not name it.
static std::size_t position(const Issue &issue, const PageNumbers &numbers) {
    if (!issue.page)
        return 0;
    return numbers.number(*issue.page).value_or(0);
}

static std::string line(const Issue &issue, std::size_t n) {
    std::string location;
    if (n > 0)
        location = "page " + std::to_string(n) + " (" + *issue.page + ")";
    if (issue.lang)
        location += (location.empty() ? "[" : " [") + *issue.lang + "]";

    std::string text(toString(issue.level));
    text += ": ";
    if (!location.empty())
        text += location + ": ";
    text += issue.message;
    if (issue.fix)
        text += "  \u2192 " + *issue.fix;
    return text;
}

std::string CheckReport::text(const Book &book) const {
    if (issues.empty())
        return "All good: every text fits its place on every page.";

    struct Row {
        const Issue *issue;
        std::size_t position;
    };
    // A long book has findings on most of its pages: each page's position
    // is looked up, not searched for.
    PageNumbers numbers(book.order);
    std::vector<Row> rows;
    rows.reserve(issues.size());
    for (const Issue &issue : issues)
        rows.push_back({&issue, position(issue, numbers)});
    // Errors first, then warnings, then infos; book-level findings before the
    // pages of their level; equal rows keep the report's order.
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
        if (a.issue->level != b.issue->level)
            return a.issue->level > b.issue->level;
        return a.position < b.position;
    });

    std::string text;
    for (const Row &row : rows) {
        if (!text.empty())
            text += '\n';
        text += line(*row.issue, row.position);
    }
    return text;
}

} // namespace plumet
