#pragma once

#include <optional>
#include <string>
#include <string_view>

// Numbers as commands take them and as their log lines show them, the same
// whatever the process locale.
namespace plumet::CommandNumbers {

// A decimal number: an optional sign, digits with an optional decimal point
// (at least one digit on either side of it) and an optional exponent. Nothing
// else is read: no spaces, no "inf" or "nan", no hexadecimal, no digit
// grouping, and no value too large for a double. Absent otherwise.
std::optional<double> parse(std::string_view word);

// A whole number: an optional sign and decimal digits, nothing else. Absent
// otherwise, and for a value too large for a 64-bit integer.
std::optional<long long> parseInteger(std::string_view word);

// The shortest decimal form that reads back as the same number, always with a
// fractional part ("18.0", "17.5"); very large and very small magnitudes are
// written with an exponent ("1e+20").
std::string format(double value);

} // namespace plumet::CommandNumbers
