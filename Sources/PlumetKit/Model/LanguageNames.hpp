#pragma once

#include <array>
#include <set>
#include <string>
#include <string_view>
#include <utility>

// Display names of language codes, the languages offered for new editions,
// the languages that the print service prints, and the form of a code.
namespace plumet::LanguageNames {

// The twenty (code, name) pairs offered for new editions, in this order.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 20> common{{
    {"en", "English"},   {"es", "Spanish"},   {"pt", "Portuguese"}, {"fr", "French"},
    {"de", "German"},    {"it", "Italian"},   {"nl", "Dutch"},      {"pl", "Polish"},
    {"ru", "Russian"},   {"uk", "Ukrainian"}, {"sv", "Swedish"},    {"da", "Danish"},
    {"nb", "Norwegian"}, {"fi", "Finnish"},   {"ca", "Catalan"},    {"ja", "Japanese"},
    {"tr", "Turkish"},   {"cs", "Czech"},     {"ro", "Romanian"},   {"el", "Greek"},
}};

// The 25 language codes that Amazon KDP prints. Built once, never changed.
const std::set<std::string, std::less<>> &kdpPrint();

// The name from `common`, else the English name from the locale data, else the
// code itself.
std::string name(std::string_view code);

// True for a code of letters, then optionally "-" and letters or digits
// ("en", "pt-BR", "zh-Hant", "es-419"): the form an edition's code must have
// to go into a file name or a script line.
bool isCode(std::string_view code);

} // namespace plumet::LanguageNames
