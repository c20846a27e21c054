#pragma once

#include <array>
#include <string>
#include <string_view>

// The catalogue of check rules as the author sees them: a short title and the
// rule in words for each code, in display order.
namespace plumet::CheckRules {

struct Rule {
    std::string_view code;
    std::string_view title;
    std::string_view rule;
};

extern const std::array<Rule, 15> all;

// The title of the rule with that code, or the code itself for one without a
// row ("picture-missing", "spread-pair", "title", "small-text", "unreadable").
std::string title(std::string_view code);

} // namespace plumet::CheckRules
