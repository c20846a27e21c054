/*
 * Spells text in Latin script, strips marks and case-folds it with ICU, and tests characters for
 * the letter, mark and number categories. Each transform is built on first use and kept for the
 * life of the process; a failed build stays null and is never retried. One mutex serialises every
 * use of either transform.
 */
#include "Platform/Transliteration.hpp"

#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>
#include <mutex>

namespace plumet::Transliteration {

// One transform, made once: making it parses ICU's rule tables, which is slow.
// A transliterator is not safe for concurrent use, so calls take turns.
static std::mutex lock;

static icu::Transliterator *latinTransform() {
    static std::unique_ptr<icu::Transliterator> transform = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> made(icu::Transliterator::createInstance(
            "Any-Latin; NFD; [:Nonspacing Mark:] Remove; NFC", UTRANS_FORWARD, status));
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    return transform.get();
}

static icu::Transliterator *markRemoval() {
    static std::unique_ptr<icu::Transliterator> transform = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> made(icu::Transliterator::createInstance(
            "NFD; [:Nonspacing Mark:] Remove; NFC", UTRANS_FORWARD, status));
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    return transform.get();
}

std::string latinFolded(std::string_view text) {
    // ICU's transforms work on its UTF-16 string, so the text is widened first.
    icu::UnicodeString value =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
    {
        std::lock_guard guard(lock);
        if (icu::Transliterator *transform = latinTransform())
            transform->transliterate(value);
        else if (icu::Transliterator *removal = markRemoval())
            removal->transliterate(value);
    }
    // Case folding works on the local copy, so it runs outside the lock.
    value.foldCase();
    std::string out;
    value.toUTF8String(out);
    return out;
}

bool isLetterMarkOrNumber(char32_t c) {
    // U_GET_GC_MASK gives one bit for the character's general category, so a single AND tests all
    // three groups at once.
    std::uint32_t mask = U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK;
    return (U_GET_GC_MASK(UChar32(c)) & mask) != 0;
}

} // namespace plumet::Transliteration
