/*
 * Checks that CommandNumbers reads only plain ASCII decimal text, with sign, point and exponent
 * for parse and only sign and digits for parseInteger. It also checks that format writes a double
 * in its shortest form, always with a fractional part or an exponent.
 */
#include "Commands/CommandNumbers.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace plumet {
namespace {

// Accepted: a sign, digits on at least one side of the point, and an exponent with at least one
// digit. Rejected: surrounding spaces, units, separators, hex, nan and infinity, doubled signs,
// non-ASCII digits, and 1e999, whose value overflows a double.
TEST(CommandNumbers, ReadsOnlyPlainDecimalNumbers) {
    const struct {
        const char *word;
        std::optional<double> value;
    } cases[] = {
        {"18", 18},
        {"17.5", 17.5},
        {"+8", 8},
        {"-2", -2},
        {"2.", 2},
        {".5", 0.5},
        {"1e1", 10},
        {"2.5E-1", 0.25},
        {"1e+2", 100},
        {"007", 7},
        {"", std::nullopt},
        {".", std::nullopt},
        {"+", std::nullopt},
        {"e5", std::nullopt},
        {"1e", std::nullopt},
        {"1e+", std::nullopt},
        {"nan", std::nullopt},
        {"NaN", std::nullopt},
        {"inf", std::nullopt},
        {"-infinity", std::nullopt},
        {"0x10", std::nullopt},
        {"0x1p3", std::nullopt},
        {" 8", std::nullopt},
        {"8 ", std::nullopt},
        {"8pt", std::nullopt},
        {"1,5", std::nullopt},
        {"1_000", std::nullopt},
        {"--1", std::nullopt},
        {"+-1", std::nullopt},
        {"1e999", std::nullopt},
        {"١٢", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CommandNumbers::parse(c.word), c.value) << '"' << c.word << '"';
}

// 9223372036854775807 is the largest long long and reads. One more overflows and gives nullopt, as
// do a point or an exponent.
TEST(CommandNumbers, ReadsOnlyPlainWholeNumbers) {
    const struct {
        const char *word;
        std::optional<long long> value;
    } cases[] = {
        {"3", 3},
        {"+3", 3},
        {"-3", -3},
        {"007", 7},
        {"9223372036854775807", 9223372036854775807LL},
        {"9223372036854775808", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"1.0", std::nullopt},
        {"1e2", std::nullopt},
        {"two", std::nullopt},
        {"0x10", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"--1", std::nullopt},
        {"١٢", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CommandNumbers::parseInteger(c.word), c.value) << '"' << c.word << '"';
}

// A whole value gets ".0". 1e15 is still written out in full, while 1e20 and 0.00001 switch to
// exponent form.
TEST(CommandNumbers, WritesTheShortestFormWithAFractionalPart) {
    const struct {
        double value;
        const char *text;
    } cases[] = {
        {18, "18.0"},
        {17.5, "17.5"},
        {2.5, "2.5"},
        {1.32, "1.32"},
        {0.1 + 0.2, "0.30000000000000004"},
        {-3, "-3.0"},
        {0, "0.0"},
        {48, "48.0"},
        {1e15, "1000000000000000.0"},
        {1e20, "1e+20"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CommandNumbers::format(c.value), c.text) << c.value;
}

} // namespace
} // namespace plumet
