/*
 * Looks up display names for language codes, gives the set of codes the print service prints, and
 * checks that a code has the form used in file names and script lines. The three functions do not
 * call one another.
 */
#include "Model/LanguageNames.hpp"

#include "Base/Unicode.hpp"

namespace plumet::LanguageNames {

// The set is built once, on the first call, and returned by reference after that. `std::less<>`
// lets a caller look up a `string_view` without first making a string.
const std::set<std::string, std::less<>> &kdpPrint() {
    static const std::set<std::string, std::less<>> codes{
        "en", "es", "pt", "fr", "de", "it", "nl", "pl", "uk", "sv", "da", "nb", "nn",
        "fi", "ca", "gl", "eu", "ja", "la", "ga", "cy", "af", "is", "lb", "he"};
    return codes;
}

// The twenty common pairs are checked first, so their names win over the locale data. For example,
// "nb" gives "Norwegian" from the table.
std::string name(std::string_view code) {
    for (const auto &[known, display] : common) {
        if (known == code)
            return std::string(display);
    }
    if (auto localeName = Unicode::englishLanguageName(code))
        return *localeName;
    return std::string(code);
}

// Traces: "pt-BR" stops the letter run at i=2, finds '-', then accepts "BR". "en-" fails because
// nothing follows the dash. "-en" fails with i==0. "zh-Hant-TW" fails because the second '-' is
// neither a letter nor a digit.
bool isCode(std::string_view code) {
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t i = 0;
    while (i < code.size() && letter(code[i]))
        ++i;
    if (i == 0)
        return false;
    if (i == code.size())
        return true;
    if (code[i] != '-' || i + 1 == code.size())
        return false;
    for (++i; i < code.size(); ++i) {
        if (!letter(code[i]) && !digit(code[i]))
            return false;
    }
    return true;
}

} // namespace plumet::LanguageNames
