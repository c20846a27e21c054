/*
 * Asks CLD2 for the three likeliest languages of a UTF-8 text and turns each recognised one into
 * its code, naming Bokmål "nb"; a text that is empty, too long for an int length, or not wholly
 * valid UTF-8 gives an empty list.
 */
#include "Platform/LanguageDetector.hpp"

#include <cld2/public/compact_lang_det.h>
#include <cld2/public/encodings.h>

#include <climits>

namespace plumet::LanguageDetector {

std::vector<std::string> rankedLanguages(std::string_view text) {
    // The detector takes the length as an int, so a longer text cannot be passed whole and is
    // refused instead of cut.
    if (text.empty() || text.size() > std::size_t(INT_MAX))
        return {};
    CLD2::Language ranked[3];
    int percent[3];
    double scores[3];
    int textBytes = 0;
    bool reliable = false;
    int validBytes = 0;
    CLD2::CLDHints hints{nullptr, nullptr, CLD2::UNKNOWN_ENCODING, CLD2::UNKNOWN_LANGUAGE};
    CLD2::ExtDetectLanguageSummaryCheckUTF8(text.data(), int(text.size()), true, &hints, 0, ranked,
                                            percent, scores, nullptr, &textBytes, &reliable,
                                            &validBytes);
    // validBytes is how far the text stays valid UTF-8: ten bytes with a bad byte at offset 6 give
    // 6 < 10, and the whole text is refused.
    if (validBytes < int(text.size()))
        return {};
    std::vector<std::string> codes;
    // Slots the detector left unknown are skipped, so fewer than three codes may come back.
    for (CLD2::Language language : ranked) {
        if (language == CLD2::UNKNOWN_LANGUAGE)
            continue;
        std::string code = CLD2::LanguageCode(language);
        // The detector names Bokmål by the macrolanguage.
        codes.push_back(code == "no" ? "nb" : code);
    }
    return codes;
}

} // namespace plumet::LanguageDetector
