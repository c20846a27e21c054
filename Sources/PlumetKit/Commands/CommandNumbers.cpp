#include "Commands/CommandNumbers.hpp"
#include "Base/Numbers.hpp"

#include <charconv>
#include <cmath>
#include <string>

namespace plumet::CommandNumbers {

static bool isDigit(char c) { return c >= '0' && c <= '9'; }

static size_t skipDigits(std::string_view text, size_t pos) {
    while (pos < text.size() && isDigit(text[pos]))
        ++pos;
    return pos;
}

// True when the whole word has the form [+-] digits [. digits] [e [+-] digits],
// where the digits before or after the point may be left out but not both.
static bool hasDecimalForm(std::string_view word) {
    size_t pos = 0;
    if (pos < word.size() && (word[pos] == '+' || word[pos] == '-'))
        ++pos;
    size_t integerEnd = skipDigits(word, pos);
    bool digits = integerEnd > pos;
    pos = integerEnd;
    if (pos < word.size() && word[pos] == '.') {
        size_t fractionEnd = skipDigits(word, pos + 1);
        digits = digits || fractionEnd > pos + 1;
        pos = fractionEnd;
    }
    if (!digits)
        return false;
    if (pos < word.size() && (word[pos] == 'e' || word[pos] == 'E')) {
        ++pos;
        if (pos < word.size() && (word[pos] == '+' || word[pos] == '-'))
            ++pos;
        size_t exponentEnd = skipDigits(word, pos);
        if (exponentEnd == pos)
            return false;
        pos = exponentEnd;
    }
    return pos == word.size();
}

std::optional<double> parse(std::string_view word) {
    if (!hasDecimalForm(word))
        return std::nullopt;
    // from_chars reads no leading plus sign.
    if (word.front() == '+')
        word.remove_prefix(1);
    double value = 0;
    auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc() || end != word.data() + word.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<long long> parseInteger(std::string_view word) {
    std::string_view digits = word;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-'))
        digits.remove_prefix(1);
    if (digits.empty() || skipDigits(digits, 0) != digits.size())
        return std::nullopt;
    // from_chars reads no leading plus sign.
    if (word.front() == '+')
        word.remove_prefix(1);
    long long value = 0;
    auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc() || end != word.data() + word.size())
        return std::nullopt;
    return value;
}

std::string format(double value) {
    double magnitude = std::fabs(value);
    // Plain digits up to 2^53, past which whole numbers stop being exact.
    bool plain =
        std::isfinite(value) && (magnitude == 0 || (magnitude >= 1e-4 && magnitude < 0x1p53));
    return plain ? Numbers::decimal(value) : Numbers::scientific(value);
}

} // namespace plumet::CommandNumbers
