#include "Model/LanguageNames.hpp"

#include "Base/Unicode.hpp"

namespace plumet::LanguageNames {

const std::set<std::string, std::less<>> &kdpPrint() {
    static const std::set<std::string, std::less<>> codes{
        "en", "es", "pt", "fr", "de", "it", "nl", "pl", "uk", "sv", "da", "nb", "nn",
        "fi", "ca", "gl", "eu", "ja", "la", "ga", "cy", "af", "is", "lb", "he"};
    return codes;
}

std::string name(std::string_view code) {
    for (const auto &[known, display] : common) {
        if (known == code)
            return std::string(display);
    }
    if (auto localeName = Unicode::englishLanguageName(code))
        return *localeName;
    return std::string(code);
}

} // namespace plumet::LanguageNames
