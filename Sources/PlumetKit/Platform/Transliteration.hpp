#pragma once

#include <string>
#include <string_view>

// Latin spellings of texts in any script, for names that must be plain.
namespace plumet::Transliteration {

// The text in Latin script (ICU's Any-Latin transform), its combining marks
// removed after canonical decomposition, and case-folded: "Der Bär" gives
// "der bar", "Кот" gives "kot". When the transform cannot be made, the text
// is only stripped of marks and folded.
std::string latinFolded(std::string_view text);

// Whether the character is a letter, a mark or a number (general categories
// L, M and N).
bool isLetterMarkOrNumber(char32_t c);

} // namespace plumet::Transliteration
