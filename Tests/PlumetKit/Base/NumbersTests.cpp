#include "Base/Numbers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace plumet {
namespace {

// Text sizes as the author reads them, in the status bar, the book settings
// and version messages: whole sizes without a point, any other with one
// decimal.
TEST(Numbers, WholeOrTenthsWritesTextSizes) {
    struct Case {
        double value;
        const char *text;
    };
    const Case cases[] = {
        {14.0, "14"}, {14.5, "14.5"}, {13.97, "14.0"}, {-0.5, "-0.5"}, {2.0, "2"},
        {-3.0, "-3"}, {0.0, "0"},     {0.04, "0.0"},   {16.5, "16.5"}, {18.25, "18.2"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Numbers::wholeOrTenths(c.value), c.text) << c.value;
    // Whatever the value, some text comes back.
    EXPECT_FALSE(Numbers::wholeOrTenths(std::numeric_limits<double>::infinity()).empty());
    EXPECT_FALSE(Numbers::wholeOrTenths(std::nan("")).empty());
}

} // namespace
} // namespace plumet
