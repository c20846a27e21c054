#include "Analysis/ColorMath.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace plumet::ColorMath {

static std::optional<unsigned> hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return unsigned(c - '0');
    if (c >= 'a' && c <= 'f')
        return unsigned(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return unsigned(c - 'A' + 10);
    return std::nullopt;
}

// Reads six characters as one unsigned number in base 16. A sign may stand in
// the first place: "+" is skipped, "-" is only read when the value is zero
// (an unsigned reading of "-0" is still 0).
static std::optional<std::uint32_t> readSixHexDigits(std::string_view digits) {
    bool negative = false;
    if (digits.front() == '+' || digits.front() == '-') {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    std::uint32_t value = 0;
    for (char c : digits) {
        auto digit = hexDigit(c);
        if (!digit)
            return std::nullopt;
        value = value * 16 + *digit;
    }
    if (negative && value != 0)
        return std::nullopt;
    return value;
}

RGBColor parse(std::string_view text) {
    auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '#')
        text.remove_prefix(1);
    if (text.size() != 6)
        return fallback;
    auto value = readSixHexDigits(text);
    if (!value)
        return fallback;
    return {float((*value >> 16) & 255) / 255.0f, float((*value >> 8) & 255) / 255.0f,
            float(*value & 255) / 255.0f};
}

// Components outside 0 to 1 are clamped and a non-finite one writes as 0, so
// the text is always seven characters that `parse` reads back.
static int toByte(float component) {
    if (!std::isfinite(component))
        return 0;
    float scaled = component * 255.0f + 0.5f;
    return std::clamp(int(std::clamp(scaled, 0.0f, 255.0f)), 0, 255);
}

std::string hex(RGBColor color) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out = "#";
    for (int byte : {toByte(color.r), toByte(color.g), toByte(color.b)}) {
        out += digits[byte >> 4];
        out += digits[byte & 15];
    }
    return out;
}

static float linearise(float c) {
    if (c <= 0.04045f)
        return c / 12.92f;
    return std::pow((c + 0.055f) / 1.055f, 2.4f);
}

float relativeLuminance(float r, float g, float b) {
    return 0.2126f * linearise(r) + 0.7152f * linearise(g) + 0.0722f * linearise(b);
}

float contrast(float lum1, float lum2) {
    float lighter = std::max(lum1, lum2);
    float darker = std::min(lum1, lum2);
    return (lighter + 0.05f) / (darker + 0.05f);
}

} // namespace plumet::ColorMath
