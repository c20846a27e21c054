/*
 * Answers the book's lookups: pages in reading order, a page's number, an edition's title and size
 * with fallbacks, a typed page reference resolved to an id, and an unused page id. Each reads
 * `order` and `pages` without changing them.
 */
#include "Model/Book.hpp"

#include <charconv>
#include <cstdint>

namespace plumet {

std::vector<Page> Book::orderedPages() const {
    std::vector<Page> result;
    result.reserve(order.size());
    for (const std::string &id : order) {
        if (const Page *page = pages.get(id))
            result.push_back(*page);
    }
    return result;
}

std::optional<std::size_t> Book::number(std::string_view pageID) const {
    // A linear scan, so an id named twice gives its first position; ids are compared with
    // sameText.
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (sameText(order[i], pageID))
            return i + 1;
    }
    return std::nullopt;
}

std::string Book::mainLanguage() const { return languages.empty() ? "en" : languages.front(); }

std::string Book::titleFor(std::string_view lang) const {
    if (const std::string *own = title.get(lang))
        return *own;
    if (const std::string *main = title.get(mainLanguage()))
        return *main;
    return "Untitled";
}

double Book::sizeFor(std::string_view lang) const {
    if (const double *own = sizes.get(lang))
        return *own;
    return style.size;
}

// A whole decimal number: an optional sign, then digits only, within the
// signed 64-bit range.
static std::optional<std::int64_t> wholeNumber(std::string_view text) {
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-'))
        digits.remove_prefix(1);
    if (digits.empty())
        return std::nullopt;
    // Only ASCII digits pass, so "3a" or "1.0" is no number and is looked up as an id.
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    // from_chars takes a minus sign but no plus sign.
    std::string_view parsed = text.front() == '+' ? digits : text;
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(parsed.data(), parsed.data() + parsed.size(), value);
    // A value past the 64-bit range fails here, so a huge number is treated as no number and
    // looked up as an id.
    if (error != std::errc() || end != parsed.data() + parsed.size())
        return std::nullopt;
    return value;
}

std::optional<std::string> Book::pageID(std::string_view reference) const {
    std::string_view cleaned = Unicode::trimHorizontalSpace(reference);
    // Example: "  #3# " trims to "#3#", loses its hashes and reads as 3, the third entry of order.
    while (!cleaned.empty() && cleaned.front() == '#')
        cleaned.remove_prefix(1);
    while (!cleaned.empty() && cleaned.back() == '#')
        cleaned.remove_suffix(1);
    if (cleaned.empty())
        return std::nullopt;

    // A number is a position in the reading order and never falls back to ids.
    if (std::optional<std::int64_t> n = wholeNumber(cleaned)) {
        // The unsigned cast runs only once n >= 1 is known, so the comparison with order.size()
        // cannot wrap.
        if (*n < 1 || static_cast<std::uint64_t>(*n) > order.size())
            return std::nullopt;
        return order[static_cast<std::size_t>(*n - 1)];
    }

    // The stored key is returned, so callers that compare bytes find the page.
    if (auto exact = pages.find(cleaned); exact != pages.end())
        return exact->first;

    // Fallback: both sides lowercased and compared canonically, so "P03" finds "p03"; the first
    // match the loop meets wins.
    std::string wanted = Unicode::lowercased(cleaned);
    for (const auto &[id, page] : pages) {
        if (Unicode::canonicallyEqual(Unicode::lowercased(id), wanted))
            return id;
    }
    return std::nullopt;
}

static std::string formattedPageID(std::size_t n) {
    std::string digits = std::to_string(n);
    // Pads to two digits: 3 gives "p03", 12 gives "p12", 123 gives "p123".
    if (digits.size() < 2)
        digits.insert(0, 2 - digits.size(), '0');
    return "p" + digits;
}

std::string Book::newPageID(std::optional<std::string_view> /*near*/) const {
    // Starts one past the page count and counts up past used ids: with p01, p02 and p04 it tries
    // p04, then returns p05.
    std::size_t n = pages.size() + 1;
    while (pages.contains(formattedPageID(n)))
        ++n;
    return formattedPageID(n);
}

bool Book::operator==(const Book &other) const {
    return title == other.title && sameText(languages, other.languages) && trim == other.trim &&
           style == other.style && sizes == other.sizes && cover == other.cover &&
           sameText(artStyle, other.artStyle) && characters == other.characters &&
           sameText(order, other.order) && pages == other.pages;
}

} // namespace plumet
