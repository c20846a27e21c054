/*
 * Answers Unicode property questions about single code points by converting each char32_t to ICU's
 * UChar32 and asking ICU's binary-property lookup.
 */
#include "Platform/UnicodeProperties.hpp"

#include <unicode/uchar.h>

namespace plumet::UnicodeProperties {

bool isAlphabetic(char32_t c) { return u_hasBinaryProperty(UChar32(c), UCHAR_ALPHABETIC); }

bool isWhiteSpace(char32_t c) { return u_hasBinaryProperty(UChar32(c), UCHAR_WHITE_SPACE); }

} // namespace plumet::UnicodeProperties
