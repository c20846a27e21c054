/*
 * Equality for optional and list text fields under canonical equivalence, used by the record
 * types' comparisons.
 */
#include "Model/TextMap.hpp"

#include <algorithm>

namespace plumet {

bool sameText(const std::optional<std::string> &a, const std::optional<std::string> &b) {
    if (a.has_value() != b.has_value())
        return false;
    // Two absent values are equal; two present ones compare canonically.
    return !a || Unicode::canonicallyEqual(*a, *b);
}

bool sameText(const std::vector<std::string> &a, const std::vector<std::string> &b) {
    // The four-iterator std::equal treats lists of different lengths as unequal before comparing
    // any elements.
    return std::equal(
        a.begin(), a.end(), b.begin(), b.end(),
        [](const std::string &x, const std::string &y) { return Unicode::canonicallyEqual(x, y); });
}

} // namespace plumet
