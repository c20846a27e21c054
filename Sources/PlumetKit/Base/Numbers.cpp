/*
 * Formats doubles through std::to_chars into a stack buffer, independent of the process locale.
 * Each form then adds or removes the decimal point; a failed conversion yields an empty string.
 */
#include "Base/Numbers.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace plumet::Numbers {

// Room for every finite double in plain digits (309 before the point) with
// the most decimals `fixed` allows.
static constexpr std::size_t room = 400;

template <class... Format> static std::string chars(double value, Format... format) {
    char buffer[room];
    auto [end, error] = std::to_chars(buffer, buffer + room, value, format...);
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

static std::string withPoint(std::string text) {
    // 'e' marks an exponent, and 'n' marks inf and nan; only plain digits gain ".0".
    if (text.find_first_of(".en") == std::string::npos)
        text += ".0";
    return text;
}

std::string fixed(double value, int decimals) {
    // The clamp at 60 keeps 309 integer digits, the point and the decimals within `room`.
    return chars(value, std::chars_format::fixed, std::clamp(decimals, 0, 60));
}

std::string decimal(double value) {
    std::string text = chars(value, std::chars_format::fixed);
    if (text.find('.') == std::string::npos)
        text += ".0";
    return text;
}

std::string shortest(double value) { return withPoint(chars(value)); }

std::string scientific(double value) { return chars(value, std::chars_format::scientific); }

std::string trimmed(double value, int decimals) {
    std::string text = fixed(value, decimals);
    if (text.find('.') == std::string::npos)
        return text;
    // The point found above ends this loop, so 1.50 becomes "1.5" and 2.00 becomes "2".
    while (text.back() == '0')
        text.pop_back();
    if (text.back() == '.')
        text.pop_back();
    return text;
}

std::string wholeOrTenths(double value) {
    bool isWhole = std::isfinite(value) && std::floor(value) == value;
    return fixed(value, isWhole ? 0 : 1);
}

std::string whole(double value) {
    // 9e18 lies below the long long maximum, so the cast never overflows.
    if (!std::isfinite(value) || std::fabs(value) >= 9e18)
        return "0";
    return std::to_string(static_cast<long long>(std::trunc(value)));
}

} // namespace plumet::Numbers
