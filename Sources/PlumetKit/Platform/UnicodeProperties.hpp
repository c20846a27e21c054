#pragma once

namespace plumet::UnicodeProperties {

// Unicode's Alphabetic property (letters, and marks that behave as letters).
bool isAlphabetic(char32_t c);

// Unicode's White_Space property: spaces, tabs and every kind of line break.
bool isWhiteSpace(char32_t c);

} // namespace plumet::UnicodeProperties
