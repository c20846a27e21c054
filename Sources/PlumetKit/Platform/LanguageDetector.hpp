#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace plumet::LanguageDetector {

// The languages a text seems written in, most likely first (at most three),
// as two-letter codes; Norwegian Bokmål is "nb". Empty when nothing is
// recognised or the text is not valid UTF-8.
std::vector<std::string> rankedLanguages(std::string_view text);

} // namespace plumet::LanguageDetector
